/*
 * Looks up the module's entry function by name and hands its transport to the caller, or fills in
 * the failure.
 */
#include "networkmodule.h"

#include "openfailure.h"
#include "privatemodule.h"
#include "transport.h"

namespace NetworkModule {

std::unique_ptr<Transport> transport(WaitPass &waitPass, int openTimeoutMs,
                                     const QString &devicePath, OpenFailure *failure)
{
    QString error;
    // The symbol comes untyped: the module's function must match Entry exactly, as nothing checks
    // it here.
    const auto entry = reinterpret_cast<Entry>(
        PrivateModule::entryPoint(QStringLiteral(TRELMO_NETWORK_MODULE), EntryPoint, &error));
    if (entry)
        return std::unique_ptr<Transport>(entry(waitPass, openTimeoutMs));
    failure->cause = OpenFailureCause::Network;
    failure->devicePath = devicePath;
    failure->network = NetworkProblem::SupportMissing;
    failure->networkDetail = error;
    return nullptr;
}

} // namespace NetworkModule
