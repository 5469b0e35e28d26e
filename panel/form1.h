#pragma once

#include "bandlayout.h"
#include "controlpanel.h"
#include "panelview.h"
#include "portcompleter.h"
#include "seriallibrary.h"

#include <QDir>
#include <QPalette>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class BlockedCloseWatch;
class QScrollBar;
class QShortcut;
class SlotGrid;
class WindowSystemPass;

// The control panel's one window: volume and reception sliders, the FM and AM station slots
// with their tune and "Memory" buttons, and the port box with "Open". It builds the controls
// from the layout tables and hands every user action to the panel's sequencing.
class Form1 : public QWidget, private PanelView
{
    Q_OBJECT

public:
    // The settings files live in settingsFolder.
    explicit Form1(SerialLibrary &serial, const QString &settingsFolder = QDir::currentPath(),
                   QWidget *parent = nullptr);
    ~Form1() override;

    // Runs once, before the window is first shown: reads the port file, opens the port,
    // loads the station lists.
    // A port name given here is opened instead of the port file's, as if typed and opened.
    void startUp(const std::optional<QString> &portName = std::nullopt)
    {
        m_panel.startUp(portName);
    }
    // True once the window has closed the port and saved the settings files.
    bool isShutDown() const { return m_panel.isShutDown(); }
    // The window system is gone and the program ends now: closes the port and saves the
    // settings files without showing or asking anything. A question gets the answer that
    // changes nothing on disk (the panel's lists then go to a conflict copy), and what would
    // have been shown goes to standard error.
    void shutDownWithoutDisplay();

    SlotGrid &slotGrid(Band band) const;
    QPushButton *memoryButton(Band band) const;
    QLineEdit *portBox() const { return m_portBox; }
    QPushButton *openButton() const { return m_openButton; }
    QScrollBar *slider(int property) const { return m_sliders.at(property); }
    QLabel *valueLabel(int property) const { return m_valueLabels.at(property); }

    // Where messages go; a modal message box unless a test puts itself here.
    std::function<void(const QString &)> showMessage;
    // Where questions go: a modal message box with a button per answer unless a test puts
    // itself here. Gives the index of the answer; the last is also what closing the box means.
    std::function<int(const QString &text, const QStringList &answers)> askQuestion;
    // The folder dialog and the dialog for a file to save under; empty when cancelled.
    std::function<QString(const QString &title, const QString &start)> folderDialog;
    std::function<QString(const QString &title, const QString &suggested)> saveFileDialog;

    // The serial ports the system has now, offered while typing into the port box and listed
    // when an open fails.
    std::function<QList<PortEntry>()> portSource;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildBand(const BandLayout &layout);
    void buildSliderRows();
    void chainTabOrder();
    void updatePortHints();
    void showMessageBox(const QString &text);
    int askWithMessageBox(const QString &text, const QStringList &answers);
    // The parent of a dialog: the window while it is on screen.
    QWidget *dialogParent();

    // What the panel's sequencing sees of the window.
    QString portBoxText() const override;
    void setPortBoxText(const QString &text) override;
    QString slotText(Band band, SlotColumn column, int index) const override;
    void setSlotText(Band band, SlotColumn column, int index, const QString &text) override;
    void setValueCaption(int property, const QString &caption) override;
    void setMemoryButtonEnabled(Band band, bool enabled) override;
    void tellUser(const QString &text) override;
    int askUser(const QString &text, const QStringList &answers) override;
    QString chooseFolder(const QString &title, const QString &start) override;
    QString chooseSaveFile(const QString &title, const QString &suggested) override;
    void letEventsRun() override;
    void answerWindowSystem() override;
    void takeWaitingInput() override;
    void dropWaitingInput() override;
    void showBusy(bool busy) override;
    void memoryRunUnderWay(bool underWay) override;
    void showProgress(const QString &text) override;
    void memoryRunEnded(const MemoryRunReport &report) override;
    QStringList availablePortNames() const override;
    void showPortState(PortState state) override;
    QLineEdit *slotBox(Band band, SlotColumn column, int index) const;

    WindowSystemPass *m_windowSystemPass;
    QShortcut *m_stopRunKey = nullptr;
    std::unique_ptr<BlockedCloseWatch> m_blockedCloseWatch;
    // The "Memory" button that held the focus when its run began: it gets it back at the end.
    QPushButton *m_focusBeforeRun = nullptr;
    ControlPanel m_panel;
    QGroupBox *m_fmFrame = nullptr;
    QGroupBox *m_amFrame = nullptr;
    QLineEdit *m_portBox = nullptr;
    QPushButton *m_openButton = nullptr;
    SlotGrid *m_fmGrid = nullptr;
    SlotGrid *m_amGrid = nullptr;
    QPushButton *m_fmMemoryButton = nullptr;
    QPushButton *m_amMemoryButton = nullptr;
    QVector<QScrollBar *> m_sliders;
    QVector<QLabel *> m_valueLabels;
    PortState m_portState = PortState::Answering;
    QPalette m_portBoxLook;
};
