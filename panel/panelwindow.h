#pragma once

#include "bandlayout.h"
#include "controlpanel.h"
#include "panelview.h"
#include "portentry.h"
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
class Announcer;
class BlockedCloseWatch;
class QScrollBar;
class QShortcut;
class QTimer;
class SlotGrid;
class WindowWaitPass;

// The control panel's one window: volume and reception sliders, the FM and AM station slots
// with their tune and "Memory" buttons, and the port box with "Open". It builds the controls
// from the layout tables and hands every user action to the panel's sequencing.
class PanelWindow : public QWidget, private PanelView
{
    Q_OBJECT

public:
    // The settings files live in settingsFolder.
    explicit PanelWindow(SerialLibrary &serial, const QString &settingsFolder = QDir::currentPath(),
                         QWidget *parent = nullptr);
    ~PanelWindow() override;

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
    // Tells whether a stop signal has come, also while a wait holds up the event loop. Once
    // one has, the window shows and asks nothing more, as without a display.
    void setStopCheck(std::function<bool()> stopCheck) { m_stopCheck = std::move(stopCheck); }

    // The sequencing behind the window, which scripts reach through the desktop bus.
    ControlPanel &controlPanel() { return m_panel; }

    // The controls, for the tests of the window.
    QGroupBox *frame(Band band) const;
    SlotGrid &slotGrid(Band band) const;
    QPushButton *memoryButton(Band band) const;
    QLineEdit *portBox() const { return m_portBox; }
    QPushButton *openButton() const { return m_openButton; }
    QTimer *drainTimer() const { return m_panel.drainTimer(); }
    QScrollBar *slider(int property) const { return m_sliders.at(property); }
    QLabel *captionLabel(int property) const { return m_captionLabels.at(property); }
    QLabel *valueLabel(int property) const { return m_valueLabels.at(property); }
    Announcer *announcer() const { return m_announcer; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The user's side of the window, which a test scripts in a subclass. A modal message box
    // that waits until the user has read it.
    virtual void showMessageBox(const QString &text);
    // A modal message box with a button per answer: the index of the answer chosen. The last
    // answer is also what closing the box means.
    virtual int askWithMessageBox(const QString &text, const QStringList &answers);
    // The folder dialog and the dialog for a file to save under; empty when cancelled.
    virtual QString folderDialog(const QString &title, const QString &start);
    virtual QString saveFileDialog(const QString &title, const QString &suggested);
    // The serial ports the system has now, offered while typing into the port box and listed
    // when an open fails.
    virtual QList<PortEntry> systemPorts() const;

private:
    void buildWindow();
    void buildBand(const BandLayout &layout);
    void buildSliderRows();
    void chainTabOrder();
    void updatePortHints();
    // The parent of a dialog: the window while it is on screen.
    QWidget *dialogParent();

    // What the panel's sequencing sees of the window.
    QString portBoxText() const override;
    void setPortBoxText(const QString &text) override;
    QString slotText(Band band, SlotColumn column, int index) const override;
    void setSlotText(Band band, SlotColumn column, int index, const QString &text) override;
    void showPropertyValue(int property, int16_t value) override;
    void setValueCaption(int property, const QString &caption) override;
    void setMemoryButtonEnabled(Band band, bool enabled) override;
    void tellUser(const QString &text) override;
    int askUser(const QString &text, const QStringList &answers) override;
    QString chooseFolder(const QString &title, const QString &start) override;
    QString chooseSaveFile(const QString &title, const QString &suggested) override;
    void runEvents() override;
    void waitPass() override;
    void takeWaitingInput() override;
    void dropWaitingInput() override;
    void showBusy(bool busy) override;
    void memoryRunUnderWay(bool underWay) override;
    void showProgress(const QString &text) override;
    void announce(const QString &text) override;
    void memoryRunEnded(const MemoryRunReport &report) override;
    QStringList availablePortNames() const override;
    void showPortState(PortState state, const QString &whyNotOpen) override;
    bool stopAsked() const override { return m_stopCheck && m_stopCheck(); }
    // Nobody is there to read a message or answer a question.
    bool unattended() const { return m_displayGone || stopAsked(); }
    QLineEdit *slotBox(Band band, SlotColumn column, int index) const;

    SerialLibrary &m_serial;
    WindowWaitPass *m_waitPass;
    QShortcut *m_stopRunKey = nullptr;
    Announcer *m_announcer = nullptr;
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
    QVector<QLabel *> m_captionLabels;
    QVector<QLabel *> m_valueLabels;
    PortState m_portState = PortState::Answering;
    QString m_whyNotOpen;
    QPalette m_portBoxLook;
    // The window system has gone: nothing is shown or asked any more.
    bool m_displayGone = false;
    std::function<bool()> m_stopCheck;
};
