// The peer of the whole-run benchmark: a plain Qt Widgets program that shows the window
// of the generated scripts (titled, client area 480 x 241) with N push buttons, button i
// captioned "Button i" at ((i % 50) * 10, (i / 50) * 10), 80 x 24, with a tool tip. It
// ends where tovak's run ends: once the window's first paint (the window and the buttons
// in it) has been handled, the process ends without tearing the widgets down.
#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class TWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        // The loop ends once this paint, the buttons' included, is done.
        QCoreApplication::exit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (n < 0 || end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "usage: bare_qt_buttons N\n");
        return 2;
    }

    TWindow window;
    window.setWindowTitle("Benchmark");
    window.resize(480, 241);
    for (long i = 0; i < n; ++i) {
        auto* button = new QPushButton(QString("Button %1").arg(i), &window);
        button->setGeometry(static_cast<int>(i % 50) * 10, static_cast<int>(i / 50) * 10, 80, 24);
        button->setToolTip("Press the button to close the window");
        QObject::connect(button, &QPushButton::clicked, &window, &QWidget::close);
    }

    window.show();
    const int code = app.exec();
    std::fflush(nullptr);
    std::_Exit(code);
}
