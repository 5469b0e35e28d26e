#include "form1.h"

#include "codepage.h"
#include "leadingnumber.h"
#include "portcompleter.h"
#include "portfile.h"
#include "sliderrows.h"
#include "slotgrid.h"
#include "stationfile.h"
#include "windowlayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <optional>

namespace {

const char *const ConnectSettings = ":38400,N,8,1";
const char *const DefaultPortName = "COM1:";

QFont panelFont()
{
    // The panel was laid out for this bitmap font; where it is missing, a sans serif of
    // similar width keeps the captions inside their labels.
    QFont font;
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"});
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Bold);
    return font;
}

// A failing start-up step is skipped without a word; what it would have set stays as it was.
template <typename Step> void guarded(Step &&step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

Form1::Form1(SerialLibrary &library, QWidget *parent)
    : QWidget(parent), serial(library), protocol(library)
{
    portSource = PortCompleter::systemPorts;
    showMessage = [this](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                        QMessageBox::Ok, isVisible() ? this : nullptr);
        box.exec();
    };
    buildWindow();
}

void Form1::buildWindow()
{
    setObjectName("Form1");
    setWindowTitle(WindowLayout::Caption);
    setFixedSize(Place::toPixels(WindowLayout::ClientWidth),
                 Place::toPixels(WindowLayout::ClientHeight));
    setFont(panelFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Midlight));
    setPalette(background);
    setAutoFillBackground(true);

    // Made first so that "Open" leads the tab order and holds the focus at start.
    CommandCOM1 = new QPushButton("Open", this);
    CommandCOM1->setObjectName("CommandCOM1");
    CommandCOM1->setGeometry(WindowLayout::OpenButton.pixels());
    connect(CommandCOM1, &QPushButton::clicked, this,
            [this] { gate.request([this] { reopenPort(); }); });
    Text5 = new QLineEdit("COM1", this);
    Text5->setObjectName("Text5");
    Text5->setGeometry(WindowLayout::PortBox.pixels());
    new PortCompleter(Text5, [this] { return portSource(); });
    CommandCOM1->setFocus();

    buildBand(BandLayout::fm());
    buildBand(BandLayout::am());
    buildSliderRows();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &Form1::drainReceived);
    Timer1->start(WindowLayout::DrainIntervalMs);
}

void Form1::buildBand(const BandLayout &layout)
{
    auto *frame = new QGroupBox(layout.caption, this);
    frame->setObjectName(layout.frameName);
    frame->setGeometry(layout.frame.pixels());
    auto *grid = new SlotGrid(frame, layout);
    connect(grid, &SlotGrid::tunePressed, this,
            [this, grid](int index) { pressTune(*grid, index); });

    auto *memory = new QPushButton("Memory", frame);
    memory->setObjectName(layout.memoryButtonName);
    memory->setGeometry(layout.memoryButton.pixels());
    connect(memory, &QPushButton::clicked, this,
            [this, grid, memory] { pressMemory(*grid, memory); });

    const bool fm = layout.band == BandLayout::Band::FM;
    (fm ? Frame1 : Frame2) = frame;
    (fm ? fmGrid : amGrid) = grid;
    (fm ? Command3 : Command4) = memory;
}

void Form1::buildSliderRows()
{
    const QVector<SliderRow> &rows = SliderRow::all();
    for (int i = 0; i < rows.size(); ++i) {
        const SliderRow &row = rows.at(i);
        QWidget *parent = row.frame == SliderRow::Frame::Window ? static_cast<QWidget *>(this)
                          : row.frame == SliderRow::Frame::FM   ? Frame1
                                                                : Frame2;
        auto *caption = new QLabel(row.caption, parent);
        caption->setObjectName(row.captionName);
        caption->setGeometry(row.captionPlace().pixels());
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        auto *slider = new QScrollBar(Qt::Horizontal, parent);
        slider->setObjectName(row.sliderName);
        slider->setGeometry(row.sliderPlace().pixels());
        slider->setRange(0, row.positionCount() - 1);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        // Scroll bars turn the arrow keys round by default; here Right moves the thumb right.
        slider->setInvertedControls(false);
        // Only a committed value counts: nothing is sent while the thumb is dragged.
        slider->setTracking(false);
        slider->setValue(row.positionOf(row.start));
        connect(slider, &QScrollBar::valueChanged, this, [this, i](int position) {
            commitSlider(i, SliderRow::all().at(i).valueAt(position));
        });

        auto *value = new QLabel(row.startCaption(), parent);
        value->setObjectName(row.valueName);
        value->setGeometry(row.valuePlace().pixels());
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        valueLabels.append(value);
    }
}

SlotGrid &Form1::slotGrid(BandLayout::Band band) const
{
    return band == BandLayout::Band::FM ? *fmGrid : *amGrid;
}

QPushButton *Form1::memoryButton(BandLayout::Band band) const
{
    return band == BandLayout::Band::FM ? Command3 : Command4;
}

void Form1::startUp()
{
    // Through the gate, so that a close asked for while the message box is up waits until
    // the station lists are loaded and then saves them.
    gate.request([this] { runStartUp(); });
}

void Form1::runStartUp()
{
    PortName = DefaultPortName;
    guarded([this] { ReadPortFile(); });
    guarded([this] { Text5->setText(PortName); });
    guarded([this] { ConnectString = PortName + ConnectSettings; });
    std::optional<int16_t> opened;
    guarded([&] { opened = serial.OPENCOM(CodePage::fromUnicode(ConnectString)); });
    if (!opened || *opened == 0)
        guarded([this] { reportOpenFailure(); });
    guarded([this] { serial.TIMEINIT(); });
    guarded([this] { serial.TIMEOUTS(ReadTimeoutMs); });
    guarded([this] { ReadStationFile(); });
}

void Form1::reopenPort()
{
    PortName = Text5->text();
    ConnectString = PortName + ConnectSettings;
    if (serial.OPENCOM(CodePage::fromUnicode(ConnectString)) == 0)
        reportOpenFailure();
    serial.TIMEINIT();
    serial.TIMEOUTS(ReadTimeoutMs);
}

// "COM Interface Error", and below it the cause and the remedy where the library knows them.
void Form1::reportOpenFailure()
{
    std::optional<OpenFailure> failure = serial.lastOpenFailure();
    if (!failure) {
        showMessage(OpenErrorText);
        return;
    }
    failure->portName = PortName;
    for (const PortEntry &port : portSource())
        failure->availablePorts << port.name;
    showMessage(OpenError::text(*failure));
}

void Form1::drainReceived()
{
    if (serial.INBUFFER() <= 0)
        return;
    // A receiver that never stops talking would keep one tick going for ever and freeze the
    // window; after its time share, a tick leaves the rest to the next one.
    QElapsedTimer spent;
    spent.start();
    do {
        serial.READBYTE();
    } while (serial.INBUFFER() != 0 && spent.elapsed() < DrainTimeShareMs);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (!shutDownDone && gate.busy()) {
        // A command, start-up or a memory run is under way: the window closes once it is
        // over. A message box that holds it up goes now.
        event->ignore();
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->close();
        gate.request([this] {
            shutDown();
            close();
        });
        return;
    }
    shutDown();
    event->accept();
}

void Form1::shutDown()
{
    if (shutDownDone)
        return;
    shutDownDone = true;
    Timer1->stop();
    gate.discardWaiting();
    serial.CLOSECOM();
    WriteStationFile();
    WritePortFile();
}

void Form1::commitSlider(int row, int16_t value)
{
    gate.request([this, row, value] { sendProperty(row, value); });
}

void Form1::sendProperty(int rowIndex, int16_t value)
{
    const SliderRow &row = SliderRow::all().at(rowIndex);
    pending.PropValue = value;
    pending.PropNumber = row.property;
    Properties();
    valueLabels.at(rowIndex)->setText(row.valueCaption(value));
}

void Form1::Properties()
{
    protocol.Properties(pending);
}

void Form1::pressTune(const SlotGrid &grid, int index)
{
    const QString frequency = grid.frequencyBox(index)->text();
    gate.request([this, frequency] { protocol.SendTune(frequency); });
}

void Form1::pressMemory(const SlotGrid &grid, QPushButton *button)
{
    // Disabled at the press, so that a run that has to wait cannot be asked for twice.
    button->setEnabled(false);
    gate.request([this, &grid, button] { runMemoryProgramming(grid, button); });
}

void Form1::runMemoryProgramming(const SlotGrid &grid, QPushButton *button)
{
    button->setEnabled(false);
    QCoreApplication::processEvents();
    const BandLayout &layout = grid.layout();
    const bool fm = layout.band == BandLayout::Band::FM;
    for (int index = 0; index < BandLayout::SlotCount; ++index) {
        if (!AboveThreshold(grid.frequencyBox(index)->text(), layout.memoryThreshold))
            continue;
        const StationSlot slot{[&grid, index] { return grid.frequencyBox(index)->text(); },
                               [&grid, index] { return grid.nameBox(index)->text(); }};
        if (fm)
            protocol.StoreFmSlot(index + 1, slot, [] { QCoreApplication::processEvents(); });
        else
            protocol.StoreAmSlot(index + 1, slot);
    }
    button->setEnabled(true);
}

void Form1::ReadPortFile()
{
    if (const std::optional<QString> name = PortFile::read(PortFile::FileName))
        PortName = *name;
}

// The station file holds each band's slots in turn, the frequency before the name.
QVector<QLineEdit *> Form1::stationBoxesInFileOrder() const
{
    QVector<QLineEdit *> boxes;
    for (const SlotGrid *grid : {fmGrid, amGrid}) {
        for (int index = 0; index < BandLayout::SlotCount; ++index)
            boxes << grid->frequencyBox(index) << grid->nameBox(index);
    }
    return boxes;
}

void Form1::ReadStationFile()
{
    const QStringList texts = StationFile::read(StationFile::FileName);
    const QVector<QLineEdit *> boxes = stationBoxesInFileOrder();
    for (int line = 0; line < boxes.size(); ++line)
        boxes.at(line)->setText(texts.value(line));
}

void Form1::WriteStationFile()
{
    QStringList texts;
    for (const QLineEdit *box : stationBoxesInFileOrder())
        texts << box->text();
    QString error;
    if (!StationFile::write(StationFile::FileName, texts, &error))
        showMessage(saveErrorText(StationFile::FileName, error));
}

void Form1::WritePortFile()
{
    QString error;
    if (!PortFile::write(PortFile::FileName, PortName, &error))
        showMessage(saveErrorText(PortFile::FileName, error));
}

QString Form1::saveErrorText(const QString &fileName, const QString &reason)
{
    return tr("%1 could not be saved in the folder %2:\n%3\n\n"
              "The file as it was before is unchanged.")
        .arg(fileName, QDir::toNativeSeparators(QDir::currentPath()), reason);
}
