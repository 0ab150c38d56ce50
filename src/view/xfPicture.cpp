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
// The decoded bytes of the pictures in the cache.
std::uint64_t g_cachedBytes = 0;
int g_decodeCount = 0;

std::uint64_t BytesOf(const QImage& image) {
    return static_cast<std::uint64_t>(image.sizeInBytes());
}

// Drops the least recently used pictures until the cache is within its limits.
void TrimCache(std::uint64_t limitBytes) {
    while (!g_cache.empty() && (g_cache.size() > xfPicture::kCacheEntries || g_cachedBytes > limitBytes)) {
        g_cachedBytes -= std::min(g_cachedBytes, BytesOf(g_cache.back().image));
        g_cache.pop_back();
    }
}

struct Charge {
    xfPictureBudget* budget = nullptr;
    std::uint64_t taken = 0;
    bool refused = false; // the budget could not hold the picture, or its size was not told
};

// What one decoded pixel of the reader's format takes; 4 when the header does not say.
std::uint32_t BytesPerPixel(const QImageReader& reader) {
    const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    return bits > 32 ? static_cast<std::uint32_t>((bits + 7) / 8) : 4u;
}

// An empty size reads the picture at its own size. With a budget, the size the header announces is taken
// from it before anything of that size is allocated, and the taking is set right to the decoded picture.
QImage ReadPicture(const std::filesystem::path& path, QSize scaledTo = {}, Charge* charge = nullptr) {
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
    xfPictureBudget* budget = charge != nullptr ? charge->budget : nullptr;
    if (budget != nullptr) {
        if (!announced.isValid() || announced.isEmpty()) {
            charge->refused = true;
            return {};
        }
        const std::uint64_t bytes =
            xfDecodedPictureBytes({static_cast<std::uint32_t>(announced.width()),
                                   static_cast<std::uint32_t>(announced.height()), BytesPerPixel(reader)});
        if (!budget->Take(bytes)) {
            charge->refused = true;
            return {};
        }
        charge->taken = bytes;
    }
    if (scaledTo.isValid() && !scaledTo.isEmpty()) {
        reader.setScaledSize(scaledTo);
    }
    QImage image;
    if (!reader.read(&image)) {
        if (budget != nullptr) {
            budget->Give(charge->taken);
            charge->taken = 0;
        }
        return {};
    }
    if (budget != nullptr) {
        const auto decoded = static_cast<std::uint64_t>(image.sizeInBytes());
        if (decoded > charge->taken && !budget->Take(decoded - charge->taken)) {
            budget->Give(charge->taken);
            charge->taken = 0;
            charge->refused = true;
            return {};
        }
        if (decoded < charge->taken) {
            budget->Give(charge->taken - decoded);
        }
        charge->taken = decoded;
    }
    return image;
}

bool IsReadableFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0 && size <= xfPicture::kMaxFileBytes;
}

} // namespace

QImage xfPicture::Decode(const std::filesystem::path& path, xfPictureBudget* budget, std::uint64_t* charged) {
    if (charged != nullptr) {
        *charged = 0;
    }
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
                const QImage image = it->image;
                if (budget != nullptr && !image.isNull()) {
                    if (!budget->Take(BytesOf(image))) {
                        return {};
                    }
                    if (charged != nullptr) {
                        *charged = BytesOf(image);
                    }
                }
                g_cache.splice(g_cache.begin(), g_cache, it);
                return image;
            }
            g_cachedBytes -= std::min(g_cachedBytes, BytesOf(it->image));
            g_cache.erase(it);
            break;
        }
    }
    ++g_decodeCount;
    Charge charge;
    charge.budget = budget;
    QImage image = ReadPicture(path, {}, &charge);
    if (charge.refused) {
        // Not the file's fault: another screen, or this one later, may hold it.
        return {};
    }
    if (charged != nullptr) {
        *charged = charge.taken;
    }
    // A file that does not decode is remembered too: it is not read again on every paint. A picture larger
    // than the whole cache is only held by whoever asked for it.
    const std::uint64_t limit = xfGetPictureLimits().cacheBytes;
    if (BytesOf(image) <= limit) {
        g_cache.push_front({key, modified, size, image});
        g_cachedBytes += BytesOf(image);
        TrimCache(limit);
    }
    return image;
}

std::uint64_t xfPicture::GetCachedBytes() {
    const std::lock_guard lock(g_cacheLock);
    return g_cachedBytes;
}

int xfPicture::GetDecodeCount() {
    const std::lock_guard lock(g_cacheLock);
    return g_decodeCount;
}

void xfPicture::ClearCache() {
    const std::lock_guard lock(g_cacheLock);
    g_cache.clear();
    g_cachedBytes = 0;
}

xfPicture::~xfPicture() {
    Release();
}

void xfPicture::SetBudget(std::shared_ptr<xfPictureBudget> budget) {
    if (budget != m_budget) {
        Release();
        m_budget = std::move(budget);
    }
}

void xfPicture::Release() {
    m_image = QImage();
    m_scaled = QImage();
    m_scaledFrom = 0;
    if (m_budget) {
        m_budget->Give(m_charged);
    }
    m_charged = 0;
}

bool xfPicture::Load(const std::filesystem::path& path) {
    // The scaled copy stays: the same picture drawn again at the same size is not scaled again.
    m_image = QImage();
    if (m_budget) {
        m_budget->Give(m_charged);
    }
    m_charged = 0;
    m_image = Decode(path, m_budget.get(), &m_charged);
    return !m_image.isNull();
}

bool xfPicture::LoadScaled(const std::filesystem::path& path, QSize size) {
    Release();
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
