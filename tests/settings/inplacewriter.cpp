// Saves two station lists over one file, one after the other, until it is killed: the kill
// test's victim. As root it runs as user nobody, so that a folder of root's takes no new file
// from it and every save is written in place.
//
//   inplacewriter STATIONFILE FIRST SECOND

#include "stationfile.h"

#include <QCoreApplication>

#include <cstdio>
#include <grp.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    const QStringList lists[2] = {StationFile::read(arguments.at(2)),
                                  StationFile::read(arguments.at(3))};
    constexpr gid_t Nobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
        return 3;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // The file holds the first list at the start: the second goes first.
    for (int round = 1;; round ^= 1) {
        QString error;
        if (!StationFile::write(arguments.at(1), lists[round], &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}
