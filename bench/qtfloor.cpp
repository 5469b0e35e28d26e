// The least a program on Qt Core does at its start: the library loaded, the application object
// made and gone again. bench_open starts it as it starts trelmo-ctl: no Qt program can run a
// command faster.

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
