// Converting what parents get: a 20-page A4 colouring book (PDF) and a 12-megapixel HEIC photo,
// added with frimble-pictures as a user adds them. Prints the wall time of each add, the peak resident
// memory of the tool and of its converters (the largest of them), and ratios against a reference
// measured in the same run: poppler's own pdftoppm rendering the same book at 300 dpi, and add of a
// PNG of the photo's size.
//
// usage: bench_convert PATH-TO-frimble-pictures [RUNS]
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <libheif/heif.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Save(const fs::path& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

// A colouring page: thick black anti-aliased outlines of shapes on white, a title in a font.
void DrawPage(QPainter& painter, int page)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        const int x = 200 + (i % 3) * 700;
        const int y = 600 + (i / 3) * 1300;
        painter.drawEllipse(QRect(x, y, 500 + 20 * page, 600));
        QPainterPath star;
        for (int k = 0; k < 10; ++k) {
            const double angle = k * 3.14159 / 5;
            const double r = (k % 2 == 0) ? 220 : 90;
            const QPointF p(x + 250 + r * std::cos(angle), y + 300 + r * std::sin(angle));
            k == 0 ? star.moveTo(p) : star.lineTo(p);
        }
        star.closeSubpath();
        painter.drawPath(star);
    }
    painter.setFont(QFont("DejaVu Sans", 40));
    painter.drawText(QRect(0, 100, 2480, 300), Qt::AlignCenter, QString("Page %1").arg(page));
}

QByteArray Book(int pages)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        DrawPage(painter, page);
    }
    painter.end();
    return out;
}

// A photo-like picture: smooth gradients and some edges, as a camera gives.
QImage Photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uchar>((x * 255) / width);
            row[3 * x + 1] = static_cast<uchar>((y * 255) / height);
            row[3 * x + 2] = static_cast<uchar>(((x / 97 + y / 89) % 2) * 200);
        }
    }
    return image;
}

heif_error Append(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<QByteArray*>(userdata);
    out->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

QByteArray Heic(const QImage& photo)
{
    heif_image* image = nullptr;
    heif_image_create(photo.width(), photo.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, photo.width(), photo.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < photo.height(); ++y)
        std::copy_n(photo.constScanLine(y), photo.width() * 3, plane + static_cast<std::ptrdiff_t>(y) * stride);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    heif_encoder_release(encoder);
    QByteArray out;
    heif_writer writer{1, Append};
    heif_context_write(context, &writer, &out);
    heif_context_free(context);
    heif_image_release(image);
    return out;
}

struct Run {
    double seconds = 0;
    long selfKb = 0;      // the command's own peak resident memory
    long childrenKb = 0;  // the largest of the processes it waited for
    int status = -1;
};

// Runs a command in a child of its own (so that its children's peaks are its own) and times it.
Run Measure(const std::vector<std::string>& command)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // A middle process: runs the command, waits for it, and reports its children's peak.
        const pid_t command_pid = ::fork();
        if (command_pid == 0) {
            std::vector<char*> argv;
            for (const std::string& word : command)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, STDOUT_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        rusage self{};
        ::wait4(command_pid, &status, 0, &self);
        rusage all{};
        ::getrusage(RUSAGE_CHILDREN, &all);  // the command and every descendant it waited for
        const long report[3] = {self.ru_maxrss, all.ru_maxrss, status};
        (void)!::write(pipeEnds[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long report[3] = {0, 0, -1};
    (void)!::read(pipeEnds[0], report, sizeof report);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.selfKb = report[0];
    run.childrenKb = report[1];
    run.status = static_cast<int>(report[2]);
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Adds file into a fresh Data runs times; the median and the largest peaks.
Run AddRuns(const std::string& tool, const fs::path& scratch, const fs::path& file, int runs)
{
    std::vector<double> times;
    Run worst;
    for (int i = 0; i < runs; ++i) {
        const fs::path data = scratch / "Data";
        fs::remove_all(data);
        fs::create_directories(data);
        const Run run = Measure({tool, "add", "--data", data.string(), file.string()});
        if (run.status != 0)
            std::fprintf(stderr, "add %s failed (status %d)\n", file.c_str(), run.status);
        times.push_back(run.seconds);
        worst.selfKb = std::max(worst.selfKb, run.selfKb);
        worst.childrenKb = std::max(worst.childrenKb, run.childrenKb);
    }
    worst.seconds = Median(times);
    return worst;
}

double ReferenceRuns(const std::vector<std::string>& command, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Measure(command).seconds);
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_convert PATH-TO-frimble-pictures [RUNS]\n");
        return 2;
    }
    QApplication application(argc, argv);
    const std::string tool = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path scratch = fs::temp_directory_path() / ("frimble-bench-convert-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    Save(scratch / "Colouring book.pdf", Book(20));
    const QImage photo = Photo(4000, 3000);
    Save(scratch / "photo.heic", Heic(photo));
    photo.save(QString::fromStdString((scratch / "photo.png").string()));

    const Run book = AddRuns(tool, scratch, scratch / "Colouring book.pdf", runs);
    const double pdftoppm = ReferenceRuns(
        {"pdftoppm", "-r", "300", "-png", (scratch / "Colouring book.pdf").string(), (scratch / "ref").string()}, runs);
    const Run heic = AddRuns(tool, scratch, scratch / "photo.heic", runs);
    const Run png = AddRuns(tool, scratch, scratch / "photo.png", runs);

    std::printf("%-34s %9s %9s %12s %14s\n", "add", "median s", "budget", "tool peak MB", "largest peak MB");
    std::printf("%-34s %9.2f %9s %12.0f %14.0f\n", "20-page A4 colouring book (PDF)", book.seconds, "10 s",
                book.selfKb / 1024.0, book.childrenKb / 1024.0);
    std::printf("%-34s %9.2f %9s %12.0f %14.0f\n", "12-megapixel HEIC", heic.seconds, "3 s", heic.selfKb / 1024.0,
                heic.childrenKb / 1024.0);
    std::printf("\nratios:\n");
    std::printf("  book add / pdftoppm -r 300 -png of the same book (%.2f s): %.2f\n", pdftoppm,
                book.seconds / pdftoppm);
    std::printf("  book add / its budget of 10 s: %.2f\n", book.seconds / 10.0);
    std::printf("  HEIC add / add of a PNG of the same size (%.2f s): %.2f\n", png.seconds, heic.seconds / png.seconds);
    std::printf("  HEIC add / its budget of 3 s: %.2f\n", heic.seconds / 3.0);
    std::printf("  largest peak / 600 MB: %.2f\n", std::max(book.childrenKb, heic.childrenKb) / 1024.0 / 600.0);
    fs::remove_all(scratch);
    return 0;
}
