// The peer of the picture benchmark: a plain Qt Widgets program that reads a picture file
// with QImageReader and shows it in a W x H QLabel (its top-left part when it is larger).
// Without a file the label is empty. It ends where tovak's run ends: once the label's first
// paint has been handled, the process ends without tearing the widgets down (the teardown
// brings in library pages that only the run without a picture would count at its peak).
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Quits the program once the label has painted itself.
class QuitAfterPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bare_qt_picture W H [FILE]\n");
        return 2;
    }
    QLabel label;
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (argc == 4) {
        QImageReader reader(QString::fromLocal8Bit(argv[3]));
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "bare_qt_picture: %s\n", qPrintable(reader.errorString()));
            return 1;
        }
        label.setPixmap(QPixmap::fromImage(std::move(image)));
    }
    label.setWindowTitle("Picture");
    QuitAfterPaint quit;
    label.installEventFilter(&quit);
    label.show();
    const int code = app.exec();
    std::fflush(nullptr);
    std::_Exit(code);
}
