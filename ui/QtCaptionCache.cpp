/*
 * Keeps two maps, one of caption stretches and one of drawn caption images, each behind its own
 * mutex, and carries them between runs in two checksummed files. Load records the path and
 * identity first and merges entries only after the whole file has been checked; Put marks a map as
 * changed; SaveIfChanged copies the state under the lock and writes the file after releasing it.
 * Load has to come before a save, since the path is empty until then and nothing is written. The
 * free functions supply the file paths and the font's part of the identity text.
 */
#include "ui/QtCaptionCache.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QSaveFile>
#include <QStringList>
#include <cstdlib>
#include <cstring>

namespace kolvar::ui {

namespace {

constexpr quint32 kMagic = 0x4B514341;  // "KQCA"
// Shared by both files: raising it makes Load refuse the old captions and the old images alike.
constexpr quint32 kFormat = 2;
constexpr quint32 kMaxFileEntries = 8192;
constexpr quint32 kImagesMagic = 0x4B514349;  // "KQCI"

// The checksum of the file's body (all but its last four bytes): FNV-1a
// over its 8-byte words and then its last bytes, so that a damaged byte
// anywhere changes it (a megabyte of images sums in a fraction of a
// millisecond).
quint32 BodySum(QByteArrayView body) {
  quint64 h = 14695981039346656037ull;
  // A body of 20 bytes gives 2 words (bytes 0 to 15), and the second loop takes bytes 16 to 19 one
  // at a time.
  const qsizetype words = body.size() / 8;
  for (qsizetype i = 0; i < words; ++i) {
    quint64 w = 0;
    // Copied because the view's data need not be aligned for a quint64. The word takes the
    // machine's byte order, so a file moved to a machine of the other order fails its sum and is
    // ignored.
    std::memcpy(&w, body.data() + i * 8, 8);
    h = (h ^ w) * 1099511628211ull;
  }
  for (qsizetype i = words * 8; i < body.size(); ++i)
    h = (h ^ static_cast<unsigned char>(body[i])) * 1099511628211ull;
  // Multiplication carries changes only towards higher bits, so damage in the upper half of a word
  // never reaches the low 32 bits of h. Folding the upper half in makes it count.
  return static_cast<quint32>(h ^ (h >> 32));
}

}  // namespace

// A miss leaves `stretch` as the caller set it.
bool CaptionCache::Find(const CaptionKey& key, int& stretch) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  stretch = it->second.stretch;
  return true;
}

void CaptionCache::Put(const CaptionKey& key, int stretch, bool keep) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.size() >= kMaxEntries) entries_.clear();
  auto [it, added] = entries_.try_emplace(key, Entry{stretch, keep});
  if (!added) {
    // An entry that gains nothing returns before it can ask for a save. Put(key, 80, false)
    // followed by Put(key, 80, true) does go on: the entry becomes {80, true} and may now be
    // written to disk.
    if (it->second.stretch == stretch && (it->second.keep || !keep)) return;
    it->second = Entry{stretch, it->second.keep || keep};
  }
  // Entries in another font are never written, so they ask for no save.
  if (keep && key.font == fontKey_ && !path_.isEmpty()) changed_ = true;
}

bool CaptionCache::Load(const QString& path, const QString& identity, const QString& fontKey) {
  {
    // Set before the file is read, so that after a missing or refused file the next save still
    // knows where to write and under which identity.
    const std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    identity_ = identity;
    fontKey_ = fontKey;
    changed_ = false;
  }
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  if (file.size() > kMaxFileBytes) return false;
  // Reads one byte past the limit, so a file that grew after the size check is still caught.
  const QByteArray bytes = file.read(kMaxFileBytes + 1);
  if (bytes.size() > kMaxFileBytes || bytes.size() < 4) return false;
  // A view into `bytes`, which must outlive it; the last four bytes hold the sum.
  const QByteArrayView body(bytes.constData(), bytes.size() - 4);
  QDataStream tail(bytes.right(4));
  quint32 sum = 0;
  tail >> sum;
  if (sum != BodySum(body)) return false;

  QDataStream in(bytes.left(body.size()));
  // The same version as in SaveIfChanged; it fixes how strings are encoded, whichever Qt 6 release
  // reads the file.
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, format = 0, count = 0;
  QString fileIdentity;
  in >> magic >> format;
  if (in.status() != QDataStream::Ok || magic != kMagic || format != kFormat) return false;
  in >> fileIdentity >> count;
  if (in.status() != QDataStream::Ok || fileIdentity != identity || count > kMaxFileEntries) return false;
  // Collected apart, so that a bad entry halfway through leaves the cache untouched.
  std::map<CaptionKey, Entry> read;
  for (quint32 i = 0; i < count; ++i) {
    CaptionKey key;
    // The font is not stored per entry: the file holds entries of one font, and the caller names
    // it.
    key.font = fontKey;
    qint32 w = 0, h = 0, flags = 0, stretch = 0;
    in >> key.text >> w >> h >> flags >> stretch;
    if (in.status() != QDataStream::Ok || w < 0 || h < 0 || stretch < 0 || stretch > 1000000) return false;
    key.width = w;
    key.height = h;
    key.flags = flags;
    read[key] = Entry{stretch, true};
  }
  if (!in.atEnd()) return false;
  const std::lock_guard<std::mutex> lock(mutex_);
  // An entry from the file replaces one measured while the file was being read.
  for (auto& [key, entry] : read) entries_.insert_or_assign(key, entry);
  return !read.empty();
}

// Also returns true when there is nothing to write or no path.
bool CaptionCache::SaveIfChanged() {
  QString path, identity, fontKey;
  std::vector<std::pair<CaptionKey, int>> kept;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!changed_ || path_.isEmpty()) return true;
    path = path_;
    identity = identity_;
    fontKey = fontKey_;
    for (const auto& [key, entry] : entries_) {
      // Load refuses a larger count, so the list is cut off at the same limit.
      if (entry.keep && key.font == fontKey && kept.size() < kMaxFileEntries) kept.emplace_back(key, entry.stretch);
    }
    // Cleared in the same locked block as the copy: a Put that arrives during the writing sets it
    // again and is picked up by the next save.
    changed_ = false;
  }
  QByteArray body;
  {
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kFormat << identity << quint32(kept.size());
    for (const auto& [key, stretch] : kept)
      out << key.text << qint32(key.width) << qint32(key.height) << qint32(key.flags) << qint32(stretch);
  }
  QByteArray tail;
  QDataStream(&tail, QIODevice::WriteOnly) << BodySum(body);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);  // a temporary file renamed over the old one
  if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() ||
      file.write(tail) != tail.size() || !file.commit()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Lets a later call try again after a failed open, write or commit.
    changed_ = true;
    return false;
  }
  return true;
}

CaptionCache& CaptionCache::Shared() {
  static CaptionCache cache;
  return cache;
}

QString CaptionCachePath() {
  QString base = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
  // A relative XDG_CACHE_HOME is ignored like an unset one: "cache" leads to ~/.cache, while
  // "/var/c" gives /var/c/kolvarqdv/captions.cache.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (home.isEmpty()) return {};
    base = home + QStringLiteral("/.cache");
  }
  return base + QStringLiteral("/kolvarqdv/captions.cache");
}

QString CaptionIdentity(const QFont& font) {
  QStringList parts;
  parts << QStringLiteral(QT_VERSION_STR);
  // The font's metrics, with the advances of a few Latin and Cyrillic
  // letters: they tell the rendering settings (hinting) that shape them.
  const QString letters = QStringLiteral("AWmx") + QChar(0x416) + QChar(0x448) + QChar(0x44B);
  const QFontMetrics m(font);
  parts << font.key() << QString::number(m.height()) << QString::number(m.ascent())
        << QString::number(m.horizontalAdvance(letters));
  // The files of the family the font resolves to, every face of it.
  const QByteArray family = QFontInfo(font).family().toUtf8();
  QStringList files;
  if (FcPattern* pattern = FcPatternCreate(); pattern != nullptr) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    if (FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr); objects != nullptr) {
      if (FcFontSet* set = FcFontList(nullptr, pattern, objects); set != nullptr) {
        for (int i = 0; i < set->nfont && i < 256; ++i) {
          FcChar8* file = nullptr;
          // The string belongs to the pattern, so it is not freed here and must be used before the
          // set is destroyed.
          if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
          struct stat st {};
          const char* p = reinterpret_cast<const char*>(file);
          if (::stat(p, &st) != 0) continue;
          // Size and modification time down to the nanosecond, so that a font file replaced under
          // the same name changes the identity.
          files << QString::fromLocal8Bit(p) + QLatin1Char(' ') + QString::number(st.st_size) +
                       QLatin1Char(' ') + QString::number(st.st_mtim.tv_sec) + QLatin1Char('.') +
                       QString::number(st.st_mtim.tv_nsec);
        }
        FcFontSetDestroy(set);
      }
      FcObjectSetDestroy(objects);
    }
    FcPatternDestroy(pattern);
  }
  // Fontconfig promises no order for the list; unsorted, the same fonts could give another
  // identity at the next start and the files would be thrown away.
  files.sort();
  parts << QString::fromUtf8(family) << files;
  return parts.join(QLatin1Char('\n'));
}

bool CaptionImages::Find(const QString& key, QImage& image) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = images_.find(key);
  if (it == images_.end()) return false;
  image = it->second;
  return true;
}

// Refuses what Load could not take back: the file holds 4 bytes per pixel without a format, and
// Load rejects longer sides. A refused image returns false, like one that is not the first.
bool CaptionImages::Put(const QString& key, const QImage& image) {
  if (image.format() != QImage::Format_RGB32 || image.width() > kMaxSide || image.height() > kMaxSide) return false;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (images_.size() >= static_cast<size_t>(kMaxImages)) images_.clear();
  images_.insert_or_assign(key, image);
  // Of three images put after a save, the first returns true and the others false, so CaptionLabel
  // queues one save for the whole batch.
  const bool first = !changed_;
  changed_ = true;
  return first;
}

int CaptionImages::Count() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(images_.size());
}

bool CaptionImages::Load(const QString& path, const QString& identity) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    identity_ = identity;
    changed_ = false;
  }
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return false;
  const QByteArray bytes = file.read(kMaxFileBytes + 1);
  if (bytes.size() > kMaxFileBytes || bytes.size() < 4) return false;
  const QByteArrayView body(bytes.constData(), bytes.size() - 4);
  QDataStream tail(bytes.right(4));
  quint32 sum = 0;
  tail >> sum;
  if (sum != BodySum(body)) return false;
  QDataStream in(bytes.left(body.size()));
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, format = 0, count = 0;
  QString fileIdentity;
  in >> magic >> format;
  if (in.status() != QDataStream::Ok || magic != kImagesMagic || format != kFormat) return false;
  in >> fileIdentity >> count;
  if (in.status() != QDataStream::Ok || fileIdentity != identity || count > quint32(kMaxImages)) return false;
  std::map<QString, QImage> read;
  for (quint32 i = 0; i < count; ++i) {
    QString key;
    qint32 w = 0, h = 0;
    QByteArray bits;
    in >> key >> w >> h >> bits;
    // The sides are checked before the size is trusted: at most 2048 x 2048 x 4 bytes, 16 MiB, for
    // one image.
    if (in.status() != QDataStream::Ok || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
        bits.size() != qsizetype(w) * h * 4)
      return false;
    QImage image(w, h, QImage::Format_RGB32);
    // Rows lie without gaps in the file: with w = 3, row 2 starts at byte 24 and takes 12 bytes.
    // Going through scanLine keeps this independent of the image's own row length.
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), bits.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
    read.insert_or_assign(key, image);
  }
  if (!in.atEnd()) return false;
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [key, image] : read) images_.insert_or_assign(key, image);
  return !read.empty();
}

bool CaptionImages::SaveIfChanged() {
  QString path, identity;
  std::map<QString, QImage> images;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!changed_ || path_.isEmpty()) return true;
    path = path_;
    identity = identity_;
    images = images_;  // implicitly shared: no copy of the pixels
    changed_ = false;
  }
  QByteArray body;
  {
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kImagesMagic << kFormat << identity << quint32(images.size());
    for (const auto& [key, image] : images) {
      // Left uninitialized because the loop below fills each row; an image of 100 x 13 pixels
      // takes 5200 bytes.
      QByteArray bits(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized);
      for (int y = 0; y < image.height(); ++y)
        std::memcpy(bits.data() + qsizetype(y) * image.width() * 4, image.constScanLine(y), size_t(image.width()) * 4);
      out << key << qint32(image.width()) << qint32(image.height()) << bits;
    }
  }
  QByteArray tail;
  QDataStream(&tail, QIODevice::WriteOnly) << BodySum(body);
  QSaveFile file(path);
  // The folder must exist before open, which creates the temporary file; the first step to fail
  // skips the rest, and without commit the old file stays.
  if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
      file.write(body) != body.size() || file.write(tail) != tail.size() || !file.commit()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    changed_ = true;
    return false;
  }
  return true;
}

CaptionImages& CaptionImages::Shared() {
  static CaptionImages images;
  return images;
}

QString CaptionImagesPath() {
  const QString captions = CaptionCachePath();
  // An empty path has to stay empty, as Load and SaveIfChanged take that to mean no file;
  // appending the name to it would not.
  return captions.isEmpty() ? QString() : QFileInfo(captions).absolutePath() + QStringLiteral("/captions.images");
}

}  // namespace kolvar::ui
