#pragma once

#include "bandlayout.h"
#include "commandgate.h"
#include "portcompleter.h"
#include "receiverprotocol.h"
#include "seriallibrary.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class SlotGrid;

// The control panel's one window: volume and reception sliders, the FM and AM station slots
// with their tune and "Memory" buttons, and the port box with "Open". It owns the link to the
// receiver from start-up to shutdown.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(SerialLibrary &serial, QWidget *parent = nullptr);

    // Runs once, before the window is first shown: reads the port file, opens the port,
    // loads the station lists.
    void startUp();
    // True once the window has closed the port and saved the settings files.
    bool isShutDown() const { return shutDownDone; }

    SlotGrid &slotGrid(BandLayout::Band band) const;
    QPushButton *memoryButton(BandLayout::Band band) const;

    // Where "COM Interface Error" goes; a modal message box unless a test puts itself here.
    std::function<void(const QString &)> showMessage;

    // The serial ports the system has now, offered while typing into the port box and listed
    // when an open fails.
    std::function<QList<PortEntry>()> portSource;

    static constexpr const char *OpenErrorText = "COM Interface Error";
    static constexpr int16_t ReadTimeoutMs = 300;
    static constexpr int DrainTimeShareMs = 200;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildBand(const BandLayout &layout);
    void buildSliderRows();

    void runStartUp();
    void reopenPort();
    void reportOpenFailure();
    void drainReceived();
    void shutDown();

    void commitSlider(int row, int16_t value);
    void sendProperty(int rowIndex, int16_t value);
    void Properties();
    void pressTune(const SlotGrid &grid, int index);
    void pressMemory(const SlotGrid &grid, QPushButton *button);
    void runMemoryProgramming(const SlotGrid &grid, QPushButton *button);

    void ReadPortFile();
    void ReadStationFile();
    void WriteStationFile();
    void WritePortFile();
    QVector<QLineEdit *> stationBoxesInFileOrder() const;
    static QString saveErrorText(const QString &fileName, const QString &reason);

    SerialLibrary &serial;
    ReceiverProtocol protocol;
    CommandGate gate;
    bool shutDownDone = false;

    QString PortName;
    QString ConnectString;
    PendingProperty pending;

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLineEdit *Text5 = nullptr;
    QPushButton *CommandCOM1 = nullptr;
    QTimer *Timer1 = nullptr;
    SlotGrid *fmGrid = nullptr;
    SlotGrid *amGrid = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QVector<QLabel *> valueLabels;
};
