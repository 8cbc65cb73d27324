// The plainest Qt Widgets viewer, as a yardstick for the program's start: one window of the size
// given (as feh and nsxiv get it), one picture read by Qt's own image readers, scaled once to fit
// the window the first time it is shown at a size, painted centred on white. Nothing else: no
// collection, no buttons, no artwork, no decoder process.
//
// usage: plain_qt_viewer -g WIDTHxHEIGHT PICTURE
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

class TPlainView : public QWidget {
public:
    explicit TPlainView(const QImage& picture) : picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (scaled_.isNull() || scaledFor_ != size()) {
            scaled_ = picture_.width() > width() || picture_.height() > height()
                          ? picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                          : picture_;
            scaledFor_ = size();
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawImage((width() - scaled_.width()) / 2, (height() - scaled_.height()) / 2, scaled_);
    }

private:
    QImage picture_;
    QImage scaled_;
    QSize scaledFor_;
};

}  // namespace

int main(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    if (argc != 4 || std::strcmp(argv[1], "-g") != 0 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: plain_qt_viewer -g WIDTHxHEIGHT PICTURE\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QImage picture(QString::fromLocal8Bit(argv[3]));
    if (picture.isNull()) {
        std::fprintf(stderr, "plain_qt_viewer: cannot read %s\n", argv[3]);
        return 1;
    }
    TPlainView view(picture);
    view.setWindowTitle("plain Qt viewer");
    view.setGeometry(0, 0, width, height);
    view.show();
    return QApplication::exec();
}
