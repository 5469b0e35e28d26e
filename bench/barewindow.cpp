// A bare Qt program with the panel's widgets and nothing else: it reads the list that
// bench_startup wrote of the panel's window (each widget's kind, parent, place, size and
// text, shown or hidden) and shows the same widgets, as a program that only builds its window
// would.
//
//   bench_barewindow LIST

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFile list(QString::fromLocal8Bit(argv[argc - 1]));
    if (argc < 2 || !list.open(QIODevice::ReadOnly))
        return 2;
    QList<QWidget *> widgets;
    while (!list.atEnd()) {
        const QList<QByteArray> fields = list.readLine().trimmed().split(' ');
        if (fields.size() < 8)
            return 2;
        const QByteArray &kind = fields.at(0);
        const int parent = fields.at(1).toInt();
        const QRect geometry(fields.at(2).toInt(), fields.at(3).toInt(), fields.at(4).toInt(),
                             fields.at(5).toInt());
        const bool hidden = fields.at(6) == "hidden";
        const QString text = fields.at(7) == "-"
                                 ? QString()
                                 : QString::fromUtf8(QByteArray::fromPercentEncoding(fields.at(7)));
        QWidget *in = parent >= 0 ? widgets.at(parent) : nullptr;
        QWidget *widget = nullptr;
        if (kind == "QGroupBox")
            widget = new QGroupBox(text, in);
        else if (kind == "QLineEdit")
            widget = new QLineEdit(text, in);
        else if (kind == "QPushButton")
            widget = new QPushButton(text, in);
        else if (kind == "QScrollBar")
            widget = new QScrollBar(Qt::Horizontal, in);
        else if (kind == "QLabel")
            widget = new QLabel(text, in);
        else
            widget = new QWidget(in);
        if (!in) {
            widget->setWindowTitle(text);
            widget->setFixedSize(geometry.size());
            widget->setFont(
                QFont(QString::fromUtf8(QByteArray::fromPercentEncoding(fields.value(8))),
                      fields.value(9).toInt()));
        } else {
            widget->setGeometry(geometry);
            widget->setHidden(hidden);
        }
        widgets.append(widget);
    }
    if (widgets.isEmpty())
        return 2;
    widgets.first()->show();
    return QApplication::exec();
}
