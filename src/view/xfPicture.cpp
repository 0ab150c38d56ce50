#include "xfPicture.h"

#include <QImageReader>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <system_error>

namespace {

struct CachedPicture {
    std::string path;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    QImage image;
};

std::mutex g_cacheLock;
// Most recently used first.
std::list<CachedPicture> g_cache;
int g_decodeCount = 0;

// An empty size reads the picture at its own size.
QImage ReadPicture(const std::filesystem::path& path, QSize scaledTo = {}) {
    QImageReader::setAllocationLimit(xfPicture::kAllocationLimitMb);
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    // The size the header announces is checked before anything of that size is allocated.
    const QSize announced = reader.size();
    if (announced.isValid() &&
        (announced.width() > xfPicture::kMaxSide || announced.height() > xfPicture::kMaxSide)) {
        return {};
    }
    if (scaledTo.isValid() && !scaledTo.isEmpty()) {
        reader.setScaledSize(scaledTo);
    }
    QImage image;
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

bool IsReadableFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0 && size <= xfPicture::kMaxFileBytes;
}

} // namespace

QImage xfPicture::Decode(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxFileBytes) {
        return {};
    }
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) {
        return {};
    }
    const std::string key = path.string();
    const std::lock_guard lock(g_cacheLock);
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
        if (it->path == key) {
            if (it->modified == modified && it->size == size) {
                g_cache.splice(g_cache.begin(), g_cache, it);
                return it->image;
            }
            g_cache.erase(it);
            break;
        }
    }
    ++g_decodeCount;
    QImage image = ReadPicture(path);
    // A file that does not decode is remembered too: it is not read again on every paint.
    g_cache.push_front({key, modified, size, image});
    if (g_cache.size() > kCacheEntries) {
        g_cache.pop_back();
    }
    return image;
}

int xfPicture::GetDecodeCount() {
    const std::lock_guard lock(g_cacheLock);
    return g_decodeCount;
}

void xfPicture::ClearCache() {
    const std::lock_guard lock(g_cacheLock);
    g_cache.clear();
}

bool xfPicture::Load(const std::filesystem::path& path) {
    m_image = Decode(path);
    return !m_image.isNull();
}

bool xfPicture::LoadScaled(const std::filesystem::path& path, QSize size) {
    m_image = IsReadableFile(path) && size.isValid() && !size.isEmpty() ? ReadPicture(path, size) : QImage();
    if (!m_image.isNull() && m_image.size() != size) {
        m_image = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return !m_image.isNull();
}

void xfPicture::Render(QPainter& painter, int x, int y, int width, int height) {
    if (m_image.isNull() || width <= 0 || height <= 0) {
        return;
    }
    if (m_image.size() == QSize(width, height)) {
        painter.drawImage(x, y, m_image);
        return;
    }
    if (m_scaledFrom != m_image.cacheKey() || m_scaled.size() != QSize(width, height)) {
        m_scaled = m_image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledFrom = m_image.cacheKey();
    }
    painter.drawImage(x, y, m_scaled);
}

QRect xfPicture::FitRect(const QSize& picture, const QRect& rect, bool& fillWhite) {
    fillWhite = false;
    const int pw = picture.width();
    const int ph = picture.height();
    const int rw = rect.width();
    const int rh = rect.height();
    if (pw <= 0 || ph <= 0 || rw <= 0 || rh <= 0) {
        return {};
    }
    if (pw < rw && ph < rh) {
        fillWhite = true;
        return {rect.left() + (rw - pw) / 2, rect.top() + (rh - ph) / 2, pw, ph};
    }
    // Scaled by the smaller ratio, so that neither side passes the rectangle (comparing the overflows in
    // pixels would let a wide, flat picture spill past a flat field).
    const long long byHeight = static_cast<long long>(rh) * pw; // rh / ph < rw / pw, cross-multiplied
    const long long byWidth = static_cast<long long>(rw) * ph;
    if (byHeight < byWidth) {
        const int w = static_cast<int>(static_cast<long long>(pw) * rh / ph);
        return {rect.left() + (rw - w) / 2, rect.top(), w, rh};
    }
    const int h = static_cast<int>(static_cast<long long>(ph) * rw / pw);
    return {rect.left(), rect.top() + (rh - h) / 2, rw, h};
}

bool xfPicture::DrawFile(QPainter& painter, const QRect& rect, const std::filesystem::path& path) {
    if (!Load(path)) {
        return false;
    }
    bool fillWhite = false;
    const QRect target = FitRect(m_image.size(), rect, fillWhite);
    if (target.isEmpty()) {
        return false;
    }
    if (fillWhite) {
        painter.fillRect(rect, Qt::white);
    }
    Render(painter, target.x(), target.y(), target.width(), target.height());
    return true;
}
