// The peer of the start-up benchmark: a plain Qt Widgets program that shows the hello
// window (a titled, coloured 300 x 200 window with a label and a button) and quits once
// the window is shown, ending as tovak does, without the teardown. With "--stay" it keeps the
// window open.
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;

    QWidget window;
    window.setWindowTitle("Hello");
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(0x40, 0x80, 0xC0));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    window.resize(300, 200);

    QLabel label("Hello, world", &window);
    label.move(20, 20);
    QPushButton button("Close", &window);
    button.move(20, 60);
    QObject::connect(&button, &QPushButton::clicked, &window, &QWidget::close);

    window.show();
    if (!stay) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int code = app.exec();
    std::fflush(nullptr);
    std::_Exit(code);
}
