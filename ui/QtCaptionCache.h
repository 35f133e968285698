// The condensed fonts found for the windows' captions, kept once per text,
// room, drawing flags and font, in memory and on disk: a start of the
// program then measures none of its fixed captions again. The file lives
// in the program's cache folder and holds the identity of what the
// measures depend on (the files of the font's faces with their sizes and
// times, Qt's version, the platform, the screen's resolution and the font's
// own metrics); a file of another identity, a damaged one or one of another
// format is ignored and written anew.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <map>
#include <mutex>
#include <tuple>

namespace kolvar::ui {

// The flags of the keys of two other measures kept with the captions: the
// stretch of a drop-down list's font for its widest entry in a room of
// `width`, and the advance of a list entry's text (height and width 0).
constexpr int kDropDownFit = -1;
constexpr int kEntryAdvance = -2;

struct CaptionKey {
  QString font;  // QFont::key() of the caption's font before condensing
  QString text;
  int width = 0, height = 0;  // the room, pixels
  int flags = 0;              // Qt alignment and wrap flags, or one of the two above
  bool operator<(const CaptionKey& o) const {
    return std::tie(font, text, width, height, flags) <
           std::tie(o.font, o.text, o.width, o.height, o.flags);
  }
};

// Thread-safe: the captions of a new window are fitted on a thread of their
// own while the main thread fits the others.
class CaptionCache {
 public:
  static constexpr size_t kMaxEntries = 8192;      // in memory; beyond, it starts afresh
  static constexpr qint64 kMaxFileBytes = 1 << 20;  // a larger file is not read

  // The stretch found for `key` (0: the font as it is), or the advance.
  bool Find(const CaptionKey& key, int& stretch) const;
  // Remembers a stretch; with `keep` (a fixed caption of a window) also on
  // disk, when `key.font` is the font the cache was loaded for.
  void Put(const CaptionKey& key, int stretch, bool keep);

  // Takes the entries of the file at `path` when its identity is
  // `identity`, for captions in the font of key `fontKey`; a missing,
  // foreign or damaged file gives none. Returns whether entries were read.
  bool Load(const QString& path, const QString& identity, const QString& fontKey);
  // Writes the entries of the loaded font to `path` through a temporary
  // file renamed over it, when any came since the load or the last save.
  // Returns false when the file could not be written (the cache stays in
  // memory).
  bool SaveIfChanged();

  // The application's cache.
  static CaptionCache& Shared();

 private:
  mutable std::mutex mutex_;
  struct Entry {
    int stretch;
    bool keep;
  };
  std::map<CaptionKey, Entry> entries_;
  QString path_, identity_, fontKey_;
  bool changed_ = false;
};

// The file of the application's cache: kolvarqdv/captions.cache in
// XDG_CACHE_HOME, else in ~/.cache. Empty when neither can be told.
QString CaptionCachePath();

// What the measures of captions in `font` depend on besides the platform
// and the screen, as one text: the files of every face of its family
// (path, size, modification time), Qt's version and the font's metrics.
// Touches no widget or screen: called on the fitting thread.
QString CaptionIdentity(const QFont& font);

}  // namespace kolvar::ui

namespace kolvar::ui {

// The fixed captions of the windows as drawn, kept in the cache folder
// beside the measures and under the same identity: a start paints each
// caption from its image, without making its condensed font or drawing
// its letters. An image is kept by everything that shapes it (the font,
// the text, the size, the alignment, the colours), so that a caption
// painted from it looks exactly as one drawn. Thread-safe, as CaptionCache.
class CaptionImages {
 public:
  static constexpr int kMaxImages = 1024;            // in memory and in the file
  static constexpr int kMaxSide = 2048;              // pixels, either side
  static constexpr qint64 kMaxFileBytes = 16 << 20;  // a larger file is not read

  bool Find(const QString& key, QImage& image) const;
  // Keeps `image` (Format_RGB32) under `key`; returns whether it is the
  // first image since the load or the last save.
  bool Put(const QString& key, const QImage& image);
  // As CaptionCache::Load and SaveIfChanged.
  bool Load(const QString& path, const QString& identity);
  bool SaveIfChanged();
  int Count() const;

  static CaptionImages& Shared();

 private:
  mutable std::mutex mutex_;
  std::map<QString, QImage> images_;
  QString path_, identity_;
  bool changed_ = false;
};

// The file of the application's caption images, beside CaptionCachePath().
QString CaptionImagesPath();

}  // namespace kolvar::ui
