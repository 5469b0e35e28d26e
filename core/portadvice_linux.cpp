/*
 * Gives the Linux wording of the advice that follows a refused or occupied port; both functions
 * return finished text and run nothing themselves.
 */
#include "portadvice.h"

namespace PortAdvice {

QString noPermission()
{
    return QStringLiteral("Serial ports belong to the group \"dialout\". Join it with\n"
                          "  sudo usermod -aG dialout $USER\n"
                          "then log out and in again.");
}

QString inUse(const QString &device)
{
    // The device goes into the command as given: "/dev/ttyUSB0" makes it "fuser -v /dev/ttyUSB0".
    return QStringLiteral("To see which one, run\n"
                          "  fuser -v %1\n"
                          "close that program, then open the port again.\n"
                          "ModemManager tries USB serial adapters for modems; if you use\n"
                          "no modem, stop it with\n"
                          "  sudo systemctl disable --now ModemManager")
        .arg(device);
}

} // namespace PortAdvice
