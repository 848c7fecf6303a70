#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("泓澄图片转视频专用工具"));
    window.resize(685, 552);
    window.show();
    return app.exec();
}
