#pragma once

#include <QFunctionPointer>
#include <QString>

// A part of the programs that only some runs need (ports on another computer, a running panel
// reached over the session bus) is a module of the package's own, so that the runs that do
// not need it start without it and the libraries it stands on. The modules lie in the
// package's private folder, found from the folder of the running program alone: never from
// the current folder or from the environment, which another user may have set.
namespace PrivateModule {

// The folder the modules of this program lie in.
QString folder();
// The entry point named symbol of the module file fileName in that folder; the module is
// loaded on the first call and stays for the program's life. Nothing, with the reason in
// *error, when the module is not there, cannot be loaded or holds no such entry point.
QFunctionPointer entryPoint(const QString &fileName, const char *symbol, QString *error);

} // namespace PrivateModule
