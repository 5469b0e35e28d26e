#include "panelwindow.h"

#include "accessiblenames.h"
#include "announcer.h"
#include "blockedclose.h"
#include "contrast.h"
#include "portcompleter.h"
#include "propertyslider.h"
#include "quitkeys.h"
#include "receiverproperties.h"
#include "sliderrows.h"
#include "slotgrid.h"
#include "textbox.h"
#include "tooltips.h"
#include "windowlayout.h"
#include "windowwaitpass.h"
#include "wrappedtooltips.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <cstdio>

namespace {

// Light amber on a light palette; on a dark one, a dark amber under the palette's light text.
const QColor WarningTint(255, 205, 130);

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

QLabel *placedLabel(const QString &text, const char *name, const Place &place, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place.pixels());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

PanelWindow::PanelWindow(SerialLibrary &serial, const QString &settingsFolder, QWidget *parent)
    : QWidget(parent), m_serial(serial), m_waitPass(new WindowWaitPass(this)),
      m_panel(serial, *this, settingsFolder, this)
{
    connect(&m_panel, &ControlPanel::closeDue, this, &QWidget::close);
    buildWindow();
    m_blockedCloseWatch = std::make_unique<BlockedCloseWatch>(this);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::buildWindow()
{
    setObjectName(WindowLayout::WindowName);
    m_panel.drainTimer()->setObjectName(WindowLayout::DrainTimerName);
    setWindowTitle(WindowLayout::Caption);
    setFixedSize(Place::toPixels(WindowLayout::ClientWidth),
                 Place::toPixels(WindowLayout::ClientHeight));
    setFont(panelFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Midlight));
    setPalette(background);
    setAutoFillBackground(true);

    // Made first so that "Open" leads the tab order and holds the focus at start.
    m_openButton = new QPushButton("Open", this);
    m_openButton->setObjectName(WindowLayout::OpenButtonName);
    m_openButton->setGeometry(WindowLayout::OpenButton.pixels());
    m_openButton->setAccessibleName(AccessibleNames::openButton());
    connect(m_openButton, &QPushButton::clicked, this, [this] { m_panel.pressOpen(); });
    m_portBox = new TextBox(this);
    m_portBox->setText("COM1");
    m_portBox->setObjectName(WindowLayout::PortBoxName);
    m_portBox->setGeometry(WindowLayout::PortBox.pixels());
    m_portBox->setAccessibleName(AccessibleNames::portBox());
    m_announcer = new Announcer(this);
    new PortCompleter(
        m_portBox, [this] { return systemPorts(); }, m_announcer);
    connect(m_portBox, &QLineEdit::returnPressed, this, [this] { m_panel.pressOpen(); });
    connect(m_portBox, &QLineEdit::textChanged, this, &PanelWindow::updatePortHints);
    m_openButton->setFocus();
    // Ctrl+Q closes as the close box does: the command under way ends first, then the save.
    auto *quit = new QShortcut(this);
    quit->setKeys(QuitKeys::keys());
    new QuitKeys(this, [this] { close(); });
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // Escape ends a memory run after the slot under way; it is seen even while the line
    // holds the window, as the quit keys are. Between runs the key is the controls' own.
    m_stopRunKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopRunKey->setEnabled(false);
    connect(m_stopRunKey, &QShortcut::activated, this, [this] { m_panel.stopMemoryRun(); });
    m_portBoxLook = m_portBox->palette();

    buildBand(BandLayout::fm());
    buildBand(BandLayout::am());
    buildSliderRows();
    chainTabOrder();
    updatePortHints();
    new WrappedToolTips(this);
}

// "Open" and the port box, the volume, then each frame from top to bottom: the slots row by
// row, frequency then name, so that a station list is typed with Tab alone; then the band's
// twenty "kHz" buttons, "Memory" and the sliders. Enter in a frequency box tunes as well.
void PanelWindow::chainTabOrder()
{
    QList<QWidget *> order{m_openButton, m_portBox, m_sliders.at(0)};
    for (const Band band : Bands) {
        const SlotGrid &grid = slotGrid(band);
        for (int index = 0; index < SlotCount; ++index)
            order << grid.frequencyBox(index) << grid.nameBox(index);
        for (int index = 0; index < SlotCount; ++index)
            order << grid.tuneButton(index);
        order << memoryButton(band);
        const ReceiverProperty::Group group =
            band == Band::FM ? ReceiverProperty::Group::FM : ReceiverProperty::Group::AM;
        for (const ReceiverProperty &property : ReceiverProperties::All) {
            if (property.group == group)
                order << m_sliders.at(property.number);
        }
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void PanelWindow::updatePortHints()
{
    const QString name = m_portBox->text();
    QString problem = portProblem(m_portState);
    if (!m_whyNotOpen.isEmpty())
        problem += QLatin1Char('\n') + m_whyNotOpen;
    m_portBox->setToolTip(ToolTips::portBox(name, problem));
    m_openButton->setToolTip(ToolTips::openButton(name));
    // These hints are rich text; a screen reader reads them as plain text.
    m_portBox->setAccessibleDescription(ToolTips::portBoxText(name, problem));
    m_openButton->setAccessibleDescription(ToolTips::openButtonText(name));
}

void PanelWindow::buildBand(const BandLayout &layout)
{
    auto *frame = new QGroupBox(layout.caption, this);
    frame->setObjectName(layout.frameName);
    frame->setGeometry(layout.frame.pixels());
    frame->setAccessibleName(AccessibleNames::band(layout.band));
    auto *grid = new SlotGrid(frame, layout);
    const Band band = layout.band;
    for (int index = 0; index < SlotCount; ++index) {
        QLineEdit *frequency = grid->frequencyBox(index);
        frequency->setToolTip(ToolTips::frequencyBox(band));
        frequency->setAccessibleName(AccessibleNames::frequencyBox(band, index));
        connect(frequency, &QLineEdit::returnPressed, this,
                [this, band, index] { m_panel.pressTune(band, index); });
        grid->tuneButton(index)->setToolTip(ToolTips::tuneButton(band));
        grid->tuneButton(index)->setAccessibleName(AccessibleNames::tuneButton(band, index));
        grid->nameBox(index)->setToolTip(ToolTips::nameBox(band));
        grid->nameBox(index)->setAccessibleName(AccessibleNames::nameBox(band, index));
    }
    connect(grid, &SlotGrid::tunePressed, this,
            [this, band](int index) { m_panel.pressTune(band, index); });

    auto *memory = new QPushButton("Memory", frame);
    memory->setObjectName(layout.memoryButtonName);
    memory->setGeometry(layout.memoryButton.pixels());
    memory->setToolTip(ToolTips::memoryButton(band));
    memory->setAccessibleName(AccessibleNames::memoryButton(band));
    connect(memory, &QPushButton::clicked, this, [this, band] { m_panel.pressMemory(band); });

    const bool fm = band == Band::FM;
    (fm ? m_fmFrame : m_amFrame) = frame;
    (fm ? m_fmGrid : m_amGrid) = grid;
    (fm ? m_fmMemoryButton : m_amMemoryButton) = memory;
}

void PanelWindow::buildSliderRows()
{
    // In the table's order, as the rows stand; the handles go by property number.
    m_sliders.resize(ReceiverProperties::Count);
    m_captionLabels.resize(ReceiverProperties::Count);
    m_valueLabels.resize(ReceiverProperties::Count);
    for (const ReceiverProperty &setting : ReceiverProperties::All) {
        const int property = setting.number;
        const SliderRow &row = SliderRow::of(property);
        const ReceiverProperty::Group group = ReceiverProperties::groupOf(property);
        QWidget *parent = group == ReceiverProperty::Group::Volume ? static_cast<QWidget *>(this)
                          : group == ReceiverProperty::Group::FM   ? m_fmFrame
                                                                   : m_amFrame;
        m_captionLabels[property] = placedLabel(setting.caption, row.captionName,
                                                SliderRow::captionPlace(property), parent);

        auto *slider = new PropertySlider(property, parent);
        slider->setObjectName(row.sliderName);
        slider->setAccessibleName(AccessibleNames::slider(property));
        slider->setGeometry(SliderRow::sliderPlace(property).pixels());
        slider->setRange(0, setting.positionCount() - 1);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        // Scroll bars turn the arrow keys round by default; here Right moves the thumb right.
        slider->setInvertedControls(false);
        // Only a committed value counts: nothing is sent while the thumb is dragged.
        slider->setTracking(false);
        slider->setValue(setting.positionOf(setting.start));
        // Reached by Tab and by a click, so the keys move it as the arrows do.
        slider->setFocusPolicy(Qt::StrongFocus);
        slider->setToolTip(ToolTips::slider(setting, property));
        connect(slider, &QScrollBar::valueChanged, this, [this, property](int position) {
            m_panel.commitSlider(property, ReceiverProperties::at(property).valueAt(position));
        });
        m_sliders[property] = slider;
        m_valueLabels[property] = placedLabel(setting.startCaption(), row.valueName,
                                              SliderRow::valuePlace(property), parent);
    }
}

SlotGrid &PanelWindow::slotGrid(Band band) const
{
    return band == Band::FM ? *m_fmGrid : *m_amGrid;
}

QPushButton *PanelWindow::memoryButton(Band band) const
{
    return band == Band::FM ? m_fmMemoryButton : m_amMemoryButton;
}

QGroupBox *PanelWindow::frame(Band band) const
{
    return band == Band::FM ? m_fmFrame : m_amFrame;
}

// The usual style marks the focus only once Tab has moved it, and showing a window forgets
// that; here a click on a slider or a button is as often followed by keys as Tab is, so the
// mark shows from the moment the window does.
void PanelWindow::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget::showEvent(event);
}

void PanelWindow::closeEvent(QCloseEvent *event)
{
    if (m_panel.requestClose()) {
        event->accept();
        return;
    }
    // A command, start-up or a memory run is under way: the window closes once it is over.
    // A message box that holds it up goes now.
    event->ignore();
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        box->close();
}

void PanelWindow::showMessageBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, dialogParent());
    // Port and folder names are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // A message at the end of a long command waits for the user, not for the line.
    const bool busyPointer = QGuiApplication::overrideCursor() != nullptr;
    if (busyPointer)
        QGuiApplication::restoreOverrideCursor();
    box.exec();
    if (busyPointer)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

int PanelWindow::askWithMessageBox(const QString &text, const QStringList &answers)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &answer : answers)
        buttons << box.addButton(answer, QMessageBox::ActionRole);
    // The last answer is the one that changes nothing: it is what Enter and Escape give.
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.last()));
    box.setEscapeButton(buttons.last());
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return int(chosen < 0 ? answers.size() - 1 : chosen);
}

QWidget *PanelWindow::dialogParent()
{
    return isVisible() ? this : nullptr;
}

QString PanelWindow::portBoxText() const
{
    return m_portBox->text();
}

void PanelWindow::setPortBoxText(const QString &text)
{
    m_portBox->setText(text);
    // A long name (a network port's with its options) shows from its start: the scheme and
    // the host tell more than the end of a file name.
    m_portBox->setCursorPosition(0);
}

QLineEdit *PanelWindow::slotBox(Band band, SlotColumn column, int index) const
{
    const SlotGrid &grid = slotGrid(band);
    return column == SlotColumn::Frequency ? grid.frequencyBox(index) : grid.nameBox(index);
}

QString PanelWindow::slotText(Band band, SlotColumn column, int index) const
{
    return slotBox(band, column, index)->text();
}

void PanelWindow::setSlotText(Band band, SlotColumn column, int index, const QString &text)
{
    slotBox(band, column, index)->setText(text);
}

void PanelWindow::showPropertyValue(int property, int16_t value)
{
    auto *slider = static_cast<PropertySlider *>(m_sliders.at(property));
    // Only the thumb moves: what went out is not sent again.
    const QSignalBlocker quiet(slider);
    slider->setValue(slider->setting().positionOf(value));
}

void PanelWindow::setValueCaption(int property, const QString &caption)
{
    m_valueLabels.at(property)->setText(caption);
}

void PanelWindow::setMemoryButtonEnabled(Band band, bool enabled)
{
    QPushButton *button = memoryButton(band);
    // The window's focus child, whether the window is active or not: without a window
    // manager (a kiosk, a bare X server) it may never be.
    if (!enabled && focusWidget() == button) {
        // A disabled button passes the focus to the next control, here a slider whose arrow
        // keys would send what the user never asked for. The window keeps it instead.
        m_focusBeforeRun = button;
        button->clearFocus();
    }
    button->setEnabled(enabled);
    if (enabled && m_focusBeforeRun == button) {
        m_focusBeforeRun = nullptr;
        // Unless the user has put it somewhere else meanwhile.
        if (!focusWidget())
            button->setFocus(Qt::OtherFocusReason);
    }
}

void PanelWindow::shutDownWithoutDisplay()
{
    m_displayGone = true;
    m_panel.shutDownAtOnce();
}

void PanelWindow::tellUser(const QString &text)
{
    if (unattended())
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(text));
    else
        showMessageBox(text);
}

int PanelWindow::askUser(const QString &text, const QStringList &answers)
{
    if (!unattended())
        return askWithMessageBox(text, answers);
    tellUser(text);
    return int(answers.size()) - 1;
}

QString PanelWindow::chooseFolder(const QString &title, const QString &start)
{
    return unattended() ? QString() : folderDialog(title, start);
}

QString PanelWindow::chooseSaveFile(const QString &title, const QString &suggested)
{
    return unattended() ? QString() : saveFileDialog(title, suggested);
}

QString PanelWindow::folderDialog(const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(dialogParent(), title, start);
}

QString PanelWindow::saveFileDialog(const QString &title, const QString &suggested)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, suggested,
                                        tr("Settings files (*.ini);;All files (*)"));
}

QList<PortEntry> PanelWindow::systemPorts() const
{
    return m_serial.availablePorts();
}

void PanelWindow::runEvents()
{
    m_waitPass->giveBackHeldInput();
    // With the GLib dispatcher the xcb platform hands on its events only after a wake-up:
    // input it kept back during the waits would otherwise stay queued through this pass.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    QCoreApplication::processEvents();
}

void PanelWindow::waitPass()
{
    m_waitPass->run();
}

void PanelWindow::takeWaitingInput()
{
    // Start-up runs before the window is shown: keys typed then wait for the window, which
    // is not there yet to take them.
    if (isVisible())
        runEvents();
}

void PanelWindow::dropWaitingInput()
{
    m_waitPass->dropHeldInput();
}

void PanelWindow::memoryRunUnderWay(bool underWay)
{
    m_stopRunKey->setEnabled(underWay);
}

// In the title, before the caption: no control moves or changes its size or caption. The
// window system adds the program's name to a title that does not end in it; the caption does.
void PanelWindow::showProgress(const QString &text)
{
    setWindowTitle(text.isEmpty() ? QString(WindowLayout::Caption)
                                  : QString("%1 \u2013 %2").arg(text, WindowLayout::Caption));
}

void PanelWindow::announce(const QString &text)
{
    m_announcer->announce(text);
}

void PanelWindow::memoryRunEnded(const MemoryRunReport &report)
{
    if (report.worthTelling())
        tellUser(report.text());
}

void PanelWindow::showBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

// A port that is not open or does not answer tints the box, and its hint says why.
void PanelWindow::showPortState(PortState state, const QString &whyNotOpen)
{
    m_portState = state;
    m_whyNotOpen = whyNotOpen;
    QPalette look = m_portBoxLook;
    if (state != PortState::Answering) {
        // The tint and the text together, both from the palette: its text stays as it is
        // where the amber reads well under it, else the amber turns dark or light enough.
        const QColor text = look.color(QPalette::Text);
        look.setColor(QPalette::Base, Contrast::against(WarningTint, text, Contrast::ForText));
        look.setColor(QPalette::Text, text);
    }
    m_portBox->setPalette(look);
    updatePortHints();
}

QStringList PanelWindow::availablePortNames() const
{
    QStringList names;
    for (const PortEntry &port : systemPorts())
        names << port.name;
    return names;
}
