// SPDX-License-Identifier: MIT
// Qt's own floor for the latency probe: the least a Qt Widgets window does for a key, a
// square drawn in another colour through update() and paintEvent, in a window of the
// editor's size. What it takes above the X floor is the path every Qt program's key
// takes: Qt's event thread, the event loop, the backing store and its flush.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Square : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent *) override
    {
        m_dark = !m_dark;
        update(Place);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(Place, m_dark ? Qt::black : Qt::white);
    }

private:
    static constexpr QRect Place{20, 20, 8, 16};
    bool m_dark = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Square window;
    window.setWindowTitle(QStringLiteral("Qt floor"));
    window.resize(397, 360);
    window.show();
    window.setFocus();
    QTimer::singleShot(0, &window, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
