#include "PictureFixtures.h"

#include "store/Concealment.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "frimble-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern + "/";
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Make folders a test locked writable again so that they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> MakePicture(int width, int height, const std::string& format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(0, 0, width - 1, height - 1);
        painter.drawLine(0, 0, width - 1, height - 1);
    }
    QByteArray bytes;
    if (format == "gif") {
        // Qt writes no GIF; ImageMagick turns the PNG into one.
        QTemporaryDir dir;
        const QString png = dir.filePath("in.png"), gif = dir.filePath("out.gif");
        image.save(png, "PNG");
        if (QProcess::execute("/usr/bin/convert", {png, gif}) != 0)
            throw std::runtime_error("convert could not make a GIF");
        QFile file(gif);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format == "jpg" ? "JPEG" : "PNG"))
            throw std::runtime_error("cannot write a " + format + " picture");
    }
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Concealed(std::vector<std::uint8_t> bytes)
{
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
