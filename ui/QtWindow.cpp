// The Qt 6 Widgets back end: building a window from its template, the
// program's operations on the widgets and the user's actions turned into
// the handler's events.
#include "QtWindow.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "catalogue/TextRules.h"
#include "ui/QtCaptionCache.h"
#include "text/Text.h"

namespace kolvar::ui {

namespace {

// How long a tip stays, and how wide it may be before its lines wrap.
constexpr int kTipShowMs = 30000;
constexpr int kTipWidthPx = 300;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Lower-case form for the list comparisons, the same as the headless back
// end's: ASCII letters and the Cyrillic capitals U+0400..U+042F fold to
// their small letters, everything else stays. Compared as UTF-8 bytes.
std::string Fold(const QString& s) {
  QString out = s;
  for (QChar& ch : out) {
    const char16_t u = ch.unicode();
    if (u >= u'A' && u <= u'Z') {
      ch = QChar(static_cast<char16_t>(u - u'A' + u'a'));
    } else if (u >= 0x0410 && u <= 0x042F) {
      ch = QChar(static_cast<char16_t>(u + 0x20));
    } else if (u >= 0x0400 && u <= 0x040F) {
      ch = QChar(static_cast<char16_t>(u + 0x50));
    }
  }
  return out.toStdString();
}

Qt::Alignment HorizontalAlignment(unsigned style, Qt::Alignment fallback) {
  if ((style & kCenter) != 0) return Qt::AlignHCenter;
  if ((style & kRight) != 0) return Qt::AlignRight;
  if ((style & kLeft) != 0) return Qt::AlignLeft;
  return fallback;
}

// The font of the limit warnings: the dialog face, semi-bold (weight 600),
// with a character cell 12 pixels high (a Windows logical font of height 12).
QFont WarningFont(const QFont& dialogFont) {
  QFont f(dialogFont);
  f.setWeight(QFont::DemiBold);
  int px = 12;
  for (; px > 6; --px) {  // at most six tries: the largest em whose cell fits 12 px
    f.setPixelSize(px);
    if (QFontMetrics(f).height() <= 12) break;
  }
  f.setPixelSize(px);
  return f;
}

// DejaVu Sans Condensed has the Windows dialog font's base units, but its
// Cyrillic letters are a little wider than those the layouts were made
// for. A text that would be cut off gets the same font condensed just
// enough to fit (`fits`), down to 80 % of its natural width; a fitting
// text keeps the font as it is.
// The face's own stretch (DejaVu Sans Condensed: 87), found from widths;
// the same for every text in a font, so found once per font.
int OwnStretch(const QFont& base) {
  static std::mutex guard;  // the captions of a new window are fitted on a thread of their own
  static std::map<QString, int> known;  // by QFont::key()
  const QString key = base.key();
  {
    const std::lock_guard<std::mutex> lock(guard);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int natural = QFontMetrics(base).horizontalAdvance(sample);
  QFont wide(base);
  wide.setStretch(100);
  const int at100 = QFontMetrics(wide).horizontalAdvance(sample);
  const int own = at100 > 0 ? std::clamp((natural * 100 + at100 / 2) / at100, 50, 200) : 100;
  const std::lock_guard<std::mutex> lock(guard);
  if (known.size() < 64) known.emplace(key, own);
  return own;
}

// `measure(font, ratio)` tells whether the text fits in `font` and sets
// `ratio` to the room over the room the text needs (below 1 when it does
// not fit). The text's extent grows with the stretch, so the largest
// stretch that fits is looked for where the ratio of the natural font puts
// it and stepped to from there: two or three fonts made instead of one for
// every stretch between the natural and the one that fits.
template <typename Measure>
QFont CondensedToFit(const QFont& base, Measure measure) {
  double ratio = 1;
  if (measure(base, ratio)) return base;
  const int own = OwnStretch(base);
  const int lo = own * 8 / 10;
  const int hi = own - 1;
  QFont f(base);
  if (hi < lo) return f;
  const auto fitsAt = [&](int stretch) {
    double unused = 1;
    f.setStretch(stretch);
    return measure(f, unused);
  };
  const double guess = std::floor(own * std::clamp(ratio, 0.0, 1.0));
  int s = std::clamp(static_cast<int>(guess), lo, hi);
  // `good`: the largest stretch known to fit, `bad`: the smallest known
  // not to; the guess and its neighbour settle most texts.
  int good = lo - 1;
  int bad = hi + 1;
  if (fitsAt(s)) {
    good = s;
    if (s < hi) {
      if (fitsAt(s + 1)) good = s + 1;
      else bad = s + 1;
    }
  } else {
    bad = s;
    if (s > lo) {
      if (fitsAt(s - 1)) good = s - 1;
      else bad = s - 1;
    }
  }
  while (bad - good > 1) {
    const int mid = good + (bad - good) / 2;
    if (fitsAt(mid)) good = mid;
    else bad = mid;
  }
  f.setStretch(std::max(good, lo));
  return f;
}

// The drawing flags of a caption, from its label.
int CaptionFlags(const QLabel& label) {
  return int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
}

// A label that shows a fixed text of its template, and its alignment and
// drawing flags as its label takes them.
bool IsCaption(const ControlDef& def) {
  return (def.kind == ControlKind::Label || def.kind == ControlKind::Result) && !def.text.empty();
}
Qt::Alignment CaptionAlignment(const ControlDef& def) {
  return HorizontalAlignment(def.style,
                             def.kind == ControlKind::Result ? Qt::AlignRight : Qt::AlignLeft) |
         Qt::AlignTop;
}
int CaptionFlags(const ControlDef& def) {
  return int(CaptionAlignment(def)) | ((def.style & kWrap) != 0 ? int(Qt::TextWordWrap) : 0);
}

// The stretch at which `text`, drawn with `flags`, fits in `room` in `base`
// condensed; 0 when it fits in `base` as it is (or cannot be condensed).
// Touches no widget: the captions of a new window are fitted on a thread
// of their own.
// Each text is measured once per room, flags and font (CaptionCache); the
// fixed captions of a window (`keep`) are also kept on disk.
int MeasureCaptionStretch(const QFont& base, const QString& text, QSize room, int flags);
int CaptionStretch(const QFont& base, const QString& text, QSize room, int flags, bool keep = false) {
  const CaptionKey key{base.key(), text, room.width(), room.height(), flags};
  int stretch = 0;
  if (CaptionCache::Shared().Find(key, stretch)) return stretch;
  stretch = MeasureCaptionStretch(base, text, room, flags);
  CaptionCache::Shared().Put(key, stretch, keep);
  return stretch;
}

int MeasureCaptionStretch(const QFont& base, const QString& text, QSize room, int flags) {
  const QFont f = CondensedToFit(base, [&](const QFont& font, double& ratio) {
    const QRect need =
        QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 10000), flags, text);
    const bool fits = need.width() <= room.width() && need.height() <= room.height();
    ratio = need.width() > room.width() && need.width() > 0
                ? static_cast<double>(room.width()) / need.width()
                : need.height() > 0 ? std::min(1.0, static_cast<double>(room.height()) / need.height())
                                    : 1.0;
    return fits;
  });
  return f == base ? 0 : f.stretch();
}

// Gives a label whose font has just been reset the stretch found for it.
void SetCaptionStretch(QLabel& label, int stretch) {
  if (stretch == 0) return;
  QFont f(label.font());
  f.setStretch(stretch);
  if (f != label.font()) label.setFont(f);
}

void FitLabel(QLabel& label) {
  label.setFont(QFont());
  const QString text = label.text();
  if (text.isEmpty()) return;
  SetCaptionStretch(label, CaptionStretch(label.font(), text, label.size(), CaptionFlags(label)));
}

// The room for text in the field of a drop-down list, from the style: the
// widget may not have been shown and laid out yet.
int ComboRoom(const QComboBox& combo) {
  QStyleOptionComboBox opt;
  opt.initFrom(&combo);
  opt.editable = true;
  opt.rect = QRect(QPoint(0, 0), combo.size());
  const int field =
      combo.style()
          ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &combo)
          .width();
  return field - 4;  // the line edit's inner margins
}

// The same for the text field of a drop-down list and its widest entry,
// measured in the font the list inherits; the list's font is set only when
// the fit changes it (a list filled entry by entry is refitted at every
// wider entry, and a font set anew is passed on to its field and laid out
// again). Returns whether the list has a condensed font.
// The fit of a list is measured once per widest entry, room and font, and
// kept with the captions (CaptionCache, the flags kDropDownFit).
bool FitCombo(QComboBox& combo, const QString& widest) {
  const QWidget* holder = combo.parentWidget();
  const QFont base = holder != nullptr ? holder->font() : QApplication::font(&combo);
  const int room = ComboRoom(combo);
  const CaptionKey key{base.key(), widest, room, 0, kDropDownFit};
  int stretch = 0;
  if (!CaptionCache::Shared().Find(key, stretch)) {
    const QFont fit = CondensedToFit(base, [&](const QFont& font, double& ratio) {
      const int need = QFontMetrics(font).horizontalAdvance(widest);
      ratio = need > 0 ? static_cast<double>(room) / need : 1.0;
      return need <= room;
    });
    stretch = fit == base ? 0 : fit.stretch();
    CaptionCache::Shared().Put(key, stretch, true);
  }
  QFont f(base);
  if (stretch != 0) f.setStretch(stretch);
  const bool own = combo.testAttribute(Qt::WA_SetFont);
  if (f == base) {
    if (own) combo.setFont(QFont());
    return false;
  }
  if (!own || combo.font() != f) combo.setFont(f);
  return true;
}

// A drop-down list whose open list shows every entry whole: a list wider
// than its field opens wider than the field, as wide as its widest entry
// needs (at most the screen's width). The entries are measured when the
// list opens, once after every change of them or of the font, so that
// filling a list (a series of a hundred cores, at every series change)
// measures nothing more.
class DropDown : public QComboBox {
 public:
  explicit DropDown(QWidget* parent) : QComboBox(parent) {}

  // The entries or the font changed: measured again at the next opening.
  void EntriesChanged() { measured_ = false; }

  void showPopup() override {
    if (!measured_) {
      measured_ = true;
      QAbstractItemView* v = view();                   // made by Qt when first asked for
      int need = v->sizeHintForColumn(modelColumn());  // the widest entry, its margins included
      if (need > 0) {
        need += 2 * v->frameWidth();
        if (count() > maxVisibleItems())  // the list scrolls: its scroll bar takes room too
          need += v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
      }
      if (const QScreen* s = screen(); s != nullptr)
        need = std::min(need, s->availableGeometry().width());
      v->setMinimumWidth(std::max(0, need));
    }
    QComboBox::showPopup();
  }

 private:
  bool measured_ = false;
};

// An icon of the style that is made the first time it is drawn or asked
// about. The menu bar's extension button takes its icon when the bar is
// built, and making it loads the image format plugins; that button shows
// only when the bar's commands do not fit, so the window need not wait for
// it.
class LazyStyleIcon : public QIconEngine {
 public:
  LazyStyleIcon(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

  void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(p, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return Icon().isNull(); }
  QIconEngine* clone() const override { return new LazyStyleIcon(*this); }

 private:
  const QIcon& Icon() {
    if (!made_) {
      icon_ = style_->standardIcon(which_);
      made_ = true;
    }
    return icon_;
  }

  const QStyle* style_;
  QStyle::StandardPixmap which_;
  QIcon icon_;
  bool made_ = false;
};

// The tooltip look of the program: wake-up delay 100 ms; the extension
// buttons' icons made when first needed.
class KolvarStyle : public QProxyStyle {
 public:
  // A captioned frame as on Windows: a one-pixel line in the mid colour
  // whose top runs through the middle of the caption, the caption centred
  // on a patch of the window's colour, in the frame's own font.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                          const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr) {
      QProxyStyle::drawComplexControl(control, option, p, widget);
      return;
    }
    p->save();
    p->setPen(box->palette.color(QPalette::Mid));
    p->setBrush(Qt::NoBrush);
    p->drawRect(subControlRect(control, option, SC_GroupBoxFrame, widget).adjusted(0, 0, -1, -1));
    if (!box->text.isEmpty()) {
      const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
      p->fillRect(label, box->palette.window());
      drawItemText(p, label.adjusted(kCaptionPad, 0, -kCaptionPad, 0),
                   Qt::AlignCenter | Qt::TextSingleLine, box->palette,
                   (box->state & State_Enabled) != 0, box->text, QPalette::WindowText);
    }
    p->restore();
  }
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr)
      return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = box->rect;
    const int top = box->fontMetrics.height() / 2;
    switch (sub) {
      case SC_GroupBoxFrame:
        return r.adjusted(0, top, 0, 0);
      case SC_GroupBoxContents:
        return r.adjusted(1, top + 1, -1, -1);
      case SC_GroupBoxLabel: {
        if (box->text.isEmpty()) return {};
        const int w =
            std::min(r.width(), box->fontMetrics.horizontalAdvance(box->text) + 2 * kCaptionPad);
        return QRect(r.x() + (r.width() - w) / 2, r.y(), w, box->fontMetrics.height());
      }
      default:
        return {};
    }
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 100;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    if ((which == SP_ToolBarHorizontalExtensionButton ||
         which == SP_ToolBarVerticalExtensionButton) &&
        option == nullptr) {
      return QIcon(new LazyStyleIcon(baseStyle(), which));
    }
    return QProxyStyle::standardIcon(which, option, widget);
  }

 private:
  static constexpr int kCaptionPad = 4;  // pixels left and right of a frame's caption
};

void DrawToroid(QPainter& p, int size) {
  const double s = size;
  const QPointF c(s / 2.0, s / 2.0);
  const double outer = s * 0.45;
  const double inner = s * 0.24;
  p.setRenderHint(QPainter::Antialiasing);

  // The ferrite ring, darker at its edges.
  QPainterPath ring;
  ring.addEllipse(c, outer, outer);
  ring.addEllipse(c, inner, inner);
  ring.setFillRule(Qt::OddEvenFill);
  QRadialGradient shade(c, outer);
  shade.setColorAt(inner / outer, QColor(70, 72, 78));
  shade.setColorAt((inner + outer) / (2.0 * outer), QColor(128, 130, 138));
  shade.setColorAt(1.0, QColor(62, 64, 70));
  p.fillPath(ring, shade);
  p.setPen(QPen(QColor(40, 40, 44), std::max(1.0, s / 32.0)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(ring);

  // Copper turns across the ring, leaving a gap at the bottom for the leads.
  const int turns = size < 24 ? 7 : 11;
  const double wire = std::max(1.4, s / 14.0);
  const double pi = 3.141592653589793;
  const double first = -0.8 * pi;  // angles from the top, clockwise; the gap is at the bottom
  const double last = 0.8 * pi;
  for (int i = 0; i < turns; ++i) {
    const double a = first + (last - first) * i / (turns - 1);
    const QPointF dir(std::sin(a), -std::cos(a));
    const QPointF from = c + dir * (inner - wire * 0.35);
    const QPointF to = c + dir * (outer + wire * 0.35);
    p.setPen(QPen(QColor(120, 62, 24), wire + std::max(1.0, s / 40.0), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    p.setPen(QPen(QColor(214, 138, 72), wire, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
  }
  // The two leads.
  p.setPen(QPen(QColor(196, 120, 56), wire * 0.8, Qt::SolidLine, Qt::RoundCap));
  const QPointF startDir(std::sin(first), -std::cos(first));
  const QPointF endDir(std::sin(last), -std::cos(last));
  p.drawLine(c + startDir * (outer + wire * 0.35), QPointF(c.x() - s * 0.2, s - wire * 0.5));
  p.drawLine(c + endDir * (outer + wire * 0.35), QPointF(c.x() + s * 0.2, s - wire * 0.5));
}

}  // namespace

// ---- free functions ----------------------------------------------------------

QIcon ApplicationIcon() {
  // Drawn once per application: every window shows it, and a window that
  // opens should not wait for its anti-aliased drawing.
  static QIcon* drawn = nullptr;
  if (drawn != nullptr) return *drawn;
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawToroid(p, size);
    p.end();
    icon.addPixmap(pm);
  }
  drawn = new QIcon(icon);
  qAddPostRoutine([] {
    delete drawn;
    drawn = nullptr;
  });
  return icon;
}

std::string PrepareRuntimeDir() {
  if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set != nullptr && set[0] != '\0')
    return set;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  const uid_t uid = ::getuid();
  const auto isPrivate = [uid](const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
           (st.st_mode & 07777) == 0700;
  };
  std::string dir = base + "/kolvarqdv-runtime-" + std::to_string(uid);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) dir.clear();
  if (!dir.empty() && !isPrivate(dir)) {
    std::string unique = base + "/kolvarqdv-runtime-XXXXXX";
    dir = ::mkdtemp(unique.data()) != nullptr ? unique : std::string();
  }
  if (dir.empty() || ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1) != 0) return {};
  return dir;
}

bool PrepareSessionBus(const std::string& launcher) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return false;
  const auto executable = [](const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
  };
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] != '\0') {
    struct stat st {};
    if (::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return false;
  }
  if (executable(launcher)) return false;
  // The launcher looked for on the PATH as the bus library looks for it.
  const std::string name = launcher.substr(launcher.rfind('/') + 1);
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    if (executable(dir + "/" + name)) return false;
    at = end + 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return true;
}

FontConfigAhead::FontConfigAhead() : thread_([] { FcInit(); }) {}

FontConfigAhead::~FontConfigAhead() { Wait(); }

void FontConfigAhead::Wait() {
  if (thread_.joinable()) thread_.join();
}

SessionBusAhead::SessionBusAhead()
    : thread_([] { (void)QDBusConnection::sessionBus().isConnected(); }) {}

SessionBusAhead::~SessionBusAhead() {
  if (thread_.joinable()) thread_.join();
}

namespace {

// The thread on which the windows' captions are fitted (QtWindow::Build).
// It is started with the application (ConfigureApplication, else by the
// first window that fits captions) and first loads the dialog font:
// loading a font takes the font database's lock, and the first window's
// widgets would otherwise wait on that lock while the thread loads the
// font for itself (the fonts a thread has loaded are its own). Ended with
// the application, before its fonts go.
class CaptionFitter {
 public:
  // `display`: the platform and the screen, told by the GUI thread; the
  // thread reads the captions' cache for `font` once it has loaded it.
  CaptionFitter(const QFont& font, const QString& display)
      : thread_([this, font, display] {
          (void)QFontMetrics(font).height();
          const QString identity = display + QLatin1Char('\n') + CaptionIdentity(font);
          CaptionCache::Shared().Load(CaptionCachePath(), identity, font.key());
          CaptionImages::Shared().Load(CaptionImagesPath(), identity);
          Loop();
        }) {}
  ~CaptionFitter() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  CaptionFitter(const CaptionFitter&) = delete;
  CaptionFitter& operator=(const CaptionFitter&) = delete;

  // A piece of work given to the thread; its end waits until it is done.
  class Job {
   public:
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { Wait(); }
    // Work done on the thread after the job is done, nobody waiting on it.
    void Then(std::function<void()> after) { after_ = std::move(after); }
    void Wait() {
      if (fitter_ == nullptr) return;
      std::unique_lock<std::mutex> lock(fitter_->mutex_);
      fitter_->wake_.wait(lock, [this] { return done_; });
      fitter_ = nullptr;
    }

   private:
    friend class CaptionFitter;
    CaptionFitter* fitter_ = nullptr;
    std::function<void()> work_;
    std::function<void()> after_;
    bool done_ = false;
  };
  // Queues `work`, done on the thread with nobody waiting on it.
  void Post(std::function<void()> work) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      posted_.push_back(std::move(work));
    }
    wake_.notify_all();
  }
  // Queues `work` as `job`.
  void Start(Job& job, std::function<void()> work) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job.fitter_ = this;
      job.work_ = std::move(work);
      queue_.push_back(&job);
    }
    wake_.notify_all();
  }

  // The application's fitting thread, started (loading `font` first) when
  // it is first asked for; it ends with the application.
  static CaptionFitter& Shared(const QFont& font) {
    if (instance_ == nullptr) {
      QString display = QGuiApplication::platformName();
      if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr)
        display += QStringLiteral(" %1x%2 dpi")
                       .arg(screen->logicalDotsPerInchX())
                       .arg(screen->logicalDotsPerInchY());
      instance_ = new CaptionFitter(font, display);
      qAddPostRoutine([] {
        delete instance_;
        instance_ = nullptr;
      });
    }
    return *instance_;
  }

 private:
  static CaptionFitter* instance_;

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty() || !posted_.empty(); });
      if (queue_.empty() && posted_.empty()) return;  // stopped with nothing left to do
      if (queue_.empty()) {
        std::function<void()> work = std::move(posted_.front());
        posted_.pop_front();
        lock.unlock();
        work();
        lock.lock();
        continue;
      }
      Job* job = queue_.front();
      queue_.pop_front();
      lock.unlock();
      job->work_();
      std::function<void()> after = std::move(job->after_);
      lock.lock();
      job->done_ = true;  // the job may be gone from here on
      wake_.notify_all();
      if (after) {
        lock.unlock();
        after();
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job*> queue_;
  std::deque<std::function<void()>> posted_;
  bool stop_ = false;
  std::thread thread_;  // last: started when the rest is ready
};

CaptionFitter* CaptionFitter::instance_ = nullptr;

// A fixed caption of a template (a label without a number, whose text the
// program never sets) painted from its image (CaptionImages): drawn once
// into an image over the window's background, then copied. The first one
// drawn since the last save asks the fitting thread to write the images
// once the events of the moment (the rest of the first paint) are done.
class CaptionLabel : public QLabel {
 public:
  explicit CaptionLabel(QWidget* parent) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (devicePixelRatio() != 1 || text().isEmpty() || frameWidth() != 0 || margin() != 0 || indent() > 0 ||
        buddy() != nullptr) {
      QLabel::paintEvent(e);
      return;
    }
    const QPalette& pal = palette();
    const QString key = QStringLiteral("%1\n%2\n%3x%4 %5 %6 %7 %8 %9")
                            .arg(font().key(), text())
                            .arg(width())
                            .arg(height())
                            .arg(int(alignment()))
                            .arg(wordWrap() ? 1 : 0)
                            .arg(isEnabled() ? 1 : 0)
                            .arg(pal.color(backgroundRole()).rgba())
                            .arg(pal.color(foregroundRole()).rgba());
    QImage image;
    if (!CaptionImages::Shared().Find(key, image)) {
      image = QImage(size(), QImage::Format_RGB32);
      image.fill(pal.color(backgroundRole()));
      {
        // What QLabel draws of a plain text without frame, margin, indent
        // or mnemonic: the text in the whole rectangle, in the label's
        // alignment, its direction forced to the text's own.
        QPainter p(&image);
        p.setFont(QFont(font(), this));
        p.setLayoutDirection(layoutDirection());
        QStyleOption opt;
        opt.initFrom(this);
        int flags = int(QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                alignment()));
        if (wordWrap()) flags |= Qt::TextWordWrap;
        flags |= text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        style()->drawItemText(&p, rect(), flags, opt.palette, isEnabled(), text(), foregroundRole());
      }
      if (CaptionImages::Shared().Put(key, image)) {
        const QFont dialogFont = QApplication::font();
        QTimer::singleShot(0, qApp, [dialogFont] {
          CaptionFitter::Shared(dialogFont).Post([] { CaptionImages::Shared().SaveIfChanged(); });
        });
      }
    }
    QPainter(this).drawImage(0, 0, image);
  }
};

}  // namespace

void ConfigureApplication(QApplication& app) {
  // The dialogs are laid out for "MS Shell Dlg" 8 pt; DejaVu Sans Condensed
  // has its base units (6 x 13 pixels at 96 dpi) and Cyrillic letters.
  QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"),
                            QStringLiteral("DejaVu Sans Condensed"));
  QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"),
                            QStringLiteral("DejaVu Sans Condensed"));
  const QFont font(QStringLiteral("MS Shell Dlg"), 8);

  // QApplication has set the locale from the environment; numbers are
  // always read and printed with a decimal point.
  std::setlocale(LC_NUMERIC, "C");

  // The fitting thread, once the locale is set (the font library reads
  // numbers in the locale of the moment), loads its font while the rest is
  // set up.
  CaptionFitter::Shared(font);

  QApplication::setStyle(new KolvarStyle);  // first: a new style resets the palette
  QApplication::setFont(font);

  // Qt's own texts (the standard buttons) in the program's language.
  auto* translator = new QTranslator(&app);
  const bool english = CurrentLanguage() == Language::English;
  if (translator->load(english ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }

  QPalette tip = QToolTip::palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    tip.setColor(group, QPalette::ToolTipBase, QColor(255, 240, 160));
    tip.setColor(group, QPalette::ToolTipText, QColor(0, 0, 0));
  }
  QToolTip::setPalette(tip);
  QToolTip::setFont(font);

  QApplication::setWindowIcon(ApplicationIcon());

  // The menu bars stay in their windows, whose layouts count their height:
  // a desktop's global menu would take them out. This also spares every
  // first menu bar the wait on the session bus that asks for that menu.
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

QStringList WrapText(const QString& text, const QFont& font, int widthPx) {
  const QFontMetrics fm(font);
  QStringList lines;
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
    QString line;
    bool started = false;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      if (!started) {
        line = word;
        started = true;
        continue;
      }
      const QString candidate = line + QLatin1Char(' ') + word;
      if (fm.horizontalAdvance(candidate) <= widthPx || line.trimmed().isEmpty()) {
        line = candidate;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

int DialogUnitsToPixels(int du, int base, int divisor) {
  const long long num = static_cast<long long>(du) * base;
  const long long mag = ((num < 0 ? -num : num) * 2 + divisor) / (2LL * divisor);
  return static_cast<int>(num < 0 ? -mag : mag);
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QSize((width / 26 + 1) / 2, fm.height());
}

// ---- the window ----------------------------------------------------------------

namespace {
constexpr int kNoPendingRow = -2;
}  // namespace

struct QtWindow::Control {
  ControlDef def;
  QWidget* widget = nullptr;
  QLineEdit* edit = nullptr;
  QPlainTextEdit* memo = nullptr;
  DropDown* combo = nullptr;
  QListWidget* list = nullptr;
  QRadioButton* radio = nullptr;
  QPushButton* button = nullptr;
  QLabel* label = nullptr;
  QGroupBox* box = nullptr;
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;
  // The text as the program set it (labels, results, buttons, memos), or
  // as the field shows it (single-line edits).
  std::string text;
  int group = 0;     // radio buttons: their group, counted from 1
  int lo = 0, hi = 100, pos = 0;  // spins
  bool warning = false;
  int widest = 0;       // drop-down lists: width of the widest entry in the dialog font
  bool condensed = false;  // drop-down lists: shown in a condensed font (FitCombo)
  int fieldRoom = -1;      // drop-down lists: room for text in the field (ComboRoom), once known
  std::vector<std::string> folded;  // drop-down lists: their entries in lower case (Fold)
  // Drop-down lists: the entry selected while the window is busy, not yet
  // shown (kNoPendingRow: none).
  int pendingRow = kNoPendingRow;
  bool userChanged = false;  // drop-down lists: the user changed the selection, not yet delivered
  bool textPending = false;  // labels and results: `text` not yet shown
  std::string shown;         // labels and results: the text the label shows
  bool refit = false;        // labels and results: fitted again when the text is shown
  Qt::Alignment align;  // labels and results: their own alignment
};

QtWindow::QtWindow(const DialogTemplate& t, IDialogHandler& h, QWidget* parent)
    : QDialog(parent), tmpl_(t), handler_(h) {
  Qt::WindowFlags flags = (parent != nullptr ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (tmpl_.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);
  setWindowTitle(Q(tmpl_.caption));
  setWindowIcon(ApplicationIcon());
  setFont(QFont(Q(tmpl_.fontFace), tmpl_.fontPoints));
  base_ = DialogBaseUnits(font());
  Build();
}

QtWindow::~QtWindow() {
  // The widgets go first, while the handlers' guards are still alive.
  ended_ = true;
  for (auto& [id, timer] : timers_) timer->stop();
  while (waitDepth_ > 0) EndWaitCursor();
  delete client_;
  client_ = nullptr;
  delete menuBar_;
  menuBar_ = nullptr;
}

QtWindow::Control* QtWindow::Find(int id) {
  return const_cast<Control*>(std::as_const(*this).Find(id));
}

const QtWindow::Control* QtWindow::Find(int id) const {
  // Control numbers are small: a table by number, the map for the rest.
  if (id > 0 && id < kFlatIds) return static_cast<size_t>(id) < byId_.size() ? byId_[id] : nullptr;
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

QRect QtWindow::ToPixels(const Rect& r) const {
  const int left = DialogUnitsToPixels(r.left, base_.width(), 4);
  const int right = DialogUnitsToPixels(r.right, base_.width(), 4);
  const int top = DialogUnitsToPixels(r.top, base_.height(), 8);
  const int bottom = DialogUnitsToPixels(r.bottom, base_.height(), 8);
  return QRect(left, top, right - left, bottom - top);
}

void QtWindow::Build() {
  const int clientW = DialogUnitsToPixels(tmpl_.width, base_.width(), 4);
  const int clientH = DialogUnitsToPixels(tmpl_.height, base_.height(), 8);
  int menuH = 0;
  if (!tmpl_.menu.empty()) {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menu"));
    for (const MenuCommandDef& m : tmpl_.menu) {
      if (m.command == 0) {
        menuBar_->addSeparator();
        continue;
      }
      QAction* a = menuBar_->addAction(Q(m.text));
      const int command = m.command;
      connect(a, &QAction::triggered, this, [this, command] {
        if (!ended_) handler_.OnCommand(command);
      });
      actions_.push_back(a);
      actionCommands_.push_back(command);
    }
    const int hfw = menuBar_->heightForWidth(clientW);
    menuH = hfw > 0 ? hfw : menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, clientW, menuH);
  }
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  client_->setGeometry(0, menuH, clientW, clientH);
  setFixedSize(clientW, clientH + menuH);

  // Measuring the captions for their condensed fonts is half the making of
  // a window with many of them. It is done on the fitting thread, from the
  // template's texts and rooms, while the widgets are made; each label then
  // takes the stretch found for it. A label whose text, room, drawing flags
  // or font differ from those measured is fitted here instead.
  struct CaptionFit {
    QString text;
    QSize room;
    int flags;
    int stretch = 0;
  };
  std::vector<CaptionFit> fits;
  for (const ControlDef& def : tmpl_.controls) {
    if (IsCaption(def)) fits.push_back({Q(def.text), ToPixels(RectOf(def)).size(), CaptionFlags(def)});
  }
  std::vector<QLabel*> fitted;
  CaptionFitter::Job fitting;
  const bool threaded = fits.size() >= kCaptionsForAThread;
  if (threaded) {
    fitted.reserve(fits.size());
    captionsFitted_ = &fitted;
    fitting.Then([] { CaptionCache::Shared().SaveIfChanged(); });
    CaptionFitter::Shared(font()).Start(fitting, [&fits, base = font()] {
      for (CaptionFit& f : fits) f.stretch = CaptionStretch(base, f.text, f.room, f.flags, true);
    });
  }
  int group = 0;
  for (const ControlDef& def : tmpl_.controls) {
    if (def.kind == ControlKind::Radio && ((def.style & kGroup) != 0 || group == 0)) ++group;
    BuildControl(def, group);
  }
  captionsFitted_ = nullptr;
  if (threaded) {
    fitting.Wait();
    for (size_t i = 0; i < fitted.size(); ++i) {
      QLabel& label = *fitted[i];
      label.setFont(QFont());
      const bool measured = i < fits.size() && label.text() == fits[i].text &&
                            label.size() == fits[i].room && CaptionFlags(label) == fits[i].flags &&
                            label.font() == font();
      if (measured) SetCaptionStretch(label, fits[i].stretch);
      else FitLabel(label);
    }
  }
  // Frames stay behind the controls they hold.
  for (auto* box : client_->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) box->lower();

  // Tab order: the listed controls in their order; the others of the kinds
  // that take the focus can still be clicked into.
  if (!tmpl_.tabOrder.empty()) {
    for (auto& [id, c] : controls_) {
      const bool focusable = c->button != nullptr || c->edit != nullptr || c->memo != nullptr ||
                             c->combo != nullptr || c->list != nullptr || c->radio != nullptr;
      if (!focusable) continue;
      const bool listed =
          std::find(tmpl_.tabOrder.begin(), tmpl_.tabOrder.end(), id) != tmpl_.tabOrder.end();
      c->widget->setFocusPolicy(listed ? Qt::StrongFocus : Qt::ClickFocus);
    }
    QWidget* prev = nullptr;
    for (int id : tmpl_.tabOrder) {
      Control* c = Find(id);
      if (c == nullptr) continue;
      if (prev != nullptr) QWidget::setTabOrder(prev, c->widget);
      prev = c->widget;
    }
    if (Control* first = Find(tmpl_.tabOrder.front()))
      first->widget->setFocus(Qt::OtherFocusReason);
  }
}

void QtWindow::BuildControl(const ControlDef& def, int group) {
  auto c = std::make_unique<Control>();
  c->def = def;
  c->text = def.text;
  c->group = group;
  const QRect rect = ToPixels(RectOf(def));
  const QString text = Q(def.text);
  const int id = def.id;

  switch (def.kind) {
    case ControlKind::Button: {
      auto* b = new QPushButton(client_);
      b->setAutoDefault(false);
      c->button = b;
      c->widget = b;
      connect(b, &QPushButton::clicked, this, [this, id] {
        if (!ended_) handler_.OnCommand(id);
      });
      if ((def.style & kDefault) != 0 && defaultButton_ == 0) {
        defaultButton_ = id;
        b->setDefault(true);
      }
      break;
    }
    case ControlKind::Edit: {
      if ((def.style & kMultiLine) != 0) {
        auto* m = new QPlainTextEdit(client_);
        m->setReadOnly((def.style & kReadOnly) != 0);
        m->setVerticalScrollBarPolicy((def.style & kVScroll) != 0 ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAsNeeded);
        m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        connect(m, &QPlainTextEdit::textChanged, this, [this, id] {
          if (!ended_) handler_.OnEditChange(id);
        });
        c->memo = m;
        c->widget = m;
      } else {
        auto* e = new QLineEdit(client_);
        // Left-aligned unless the template says otherwise, as the platform's
        // edits are.
        e->setAlignment(HorizontalAlignment(def.style, Qt::AlignLeft) | Qt::AlignVCenter);
        e->setReadOnly((def.style & kReadOnly) != 0);
        if ((def.style & kDigits) != 0) {
          e->setValidator(
              new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        }
        // The text kept for GetText is always read from the field itself,
        // never taken from a signal's argument. Qt emits textEdited before
        // textChanged, so it is brought up to date first: the handler reads
        // this keystroke's text and a clamp acts on the keystroke that
        // crosses the limit. A clamp sets the field's text from inside
        // textEdited, and the keystroke's own textChanged arrives after
        // that, still carrying the text from before the clamp.
        connect(e, &QLineEdit::textEdited, this, [this, id, e] {
          if (Control* self = Find(id); self != nullptr && self->edit == e)
            self->text = S(e->text());
          if (!ended_) handler_.OnEditChange(id);
        });
        // Every change of the field, the user's or the program's, is kept
        // in `text`: the runs read and write the fields many times each.
        connect(e, &QLineEdit::textChanged, this, [this, id, e] {
          if (Control* self = Find(id); self != nullptr && self->edit == e)
            self->text = S(e->text());
        });
        c->edit = e;
        c->widget = e;
      }
      break;
    }
    case ControlKind::DropList: {
      auto* cb = new DropDown(client_);
      // Editable through its own field: setEditable would build the
      // drop-down's popup at once, which Qt otherwise makes when it is
      // first opened.
      auto* field = new QLineEdit(cb);
      field->setPalette(cb->palette());
      cb->setLineEdit(field);
      cb->setInsertPolicy(QComboBox::NoInsert);
      cb->setCompleter(nullptr);
      cb->setMaxVisibleItems(20);
      cb->lineEdit()->installEventFilter(this);
      // A pick is a selection change only when it changes the selection:
      // Qt raises `activated` also for the entry already selected, after
      // `currentIndexChanged` for a real change (the program's own
      // selections raise neither, their signals being blocked).
      connect(cb, &QComboBox::currentIndexChanged, this, [this, id, cb] {
        if (Control* self = Find(id); self != nullptr && self->combo == cb) self->userChanged = true;
      });
      connect(cb, &QComboBox::activated, this, [this, id, cb] {
        cb->lineEdit()->setCursorPosition(0);
        Control* self = Find(id);
        if (self == nullptr || self->combo != cb || !self->userChanged) return;
        self->userChanged = false;
        if (!ended_) handler_.OnListPick(id);
      });
      c->combo = cb;
      c->widget = cb;
      break;
    }
    case ControlKind::ListBox: {
      auto* l = new QListWidget(client_);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      l->setUniformItemSizes(true);
      connect(l, &QListWidget::itemSelectionChanged, this, [this, id] {
        if (!ended_) handler_.OnListPick(id);
      });
      connect(l, &QListWidget::itemDoubleClicked, this, [this, id] {
        if (!ended_) handler_.OnListDoubleClick(id);
      });
      c->list = l;
      c->widget = l;
      break;
    }
    case ControlKind::Radio: {
      auto* r = new QRadioButton(client_);
      r->setAutoExclusive(false);
      connect(r, &QRadioButton::clicked, this, [this, id] { OnRadioClicked(id); });
      c->radio = r;
      c->widget = r;
      break;
    }
    case ControlKind::Spin: {
      auto* up = new QToolButton(client_);
      auto* down = new QToolButton(client_);
      up->setArrowType(Qt::UpArrow);
      down->setArrowType(Qt::DownArrow);
      const int half = rect.height() / 2;
      up->setGeometry(rect.x(), rect.y(), rect.width(), half);
      down->setGeometry(rect.x(), rect.y() + half, rect.width(), rect.height() - half);
      for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
      }
      up->setObjectName(QStringLiteral("ctl%1up").arg(id));
      down->setObjectName(QStringLiteral("ctl%1down").arg(id));
      connect(up, &QToolButton::clicked, this, [this, id] { OnSpinArrow(id, true); });
      connect(down, &QToolButton::clicked, this, [this, id] { OnSpinArrow(id, false); });
      c->up = up;
      c->down = down;
      c->widget = up;
      break;
    }
    case ControlKind::Result:
    case ControlKind::Label: {
      // A caption the program never addresses keeps its text and looks.
      const bool fixed = def.kind == ControlKind::Label && def.id <= 0 && !def.text.empty();
      QLabel* l = fixed ? new CaptionLabel(client_) : new QLabel(client_);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap((def.style & kWrap) != 0);
      c->align = CaptionAlignment(def);
      l->setAlignment(c->align);
      c->label = l;
      c->widget = l;
      break;
    }
    case ControlKind::GroupBox: {
      // The caption stands in the frame's top line, as on Windows (KolvarStyle).
      auto* g = new QGroupBox(client_);
      g->setAlignment(Qt::AlignHCenter);
      c->box = g;
      c->widget = g;
      break;
    }
    case ControlKind::Icon: {
      auto* l = new QLabel(client_);
      l->setPixmap(ApplicationIcon().pixmap(32, 32));
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      c->label = l;
      c->widget = l;
      break;
    }
  }

  if (def.kind != ControlKind::Spin) {
    QRect r = rect;
    if (def.kind == ControlKind::Icon) r.setSize(r.size().expandedTo(QSize(32, 32)));
    c->widget->setGeometry(r);
    c->widget->installEventFilter(this);
  }
  if (id > 0 && def.kind != ControlKind::Spin)
    c->widget->setObjectName(QStringLiteral("ctl%1").arg(id));

  // The initial text, shown without any event.
  if (c->button != nullptr) {
    c->button->setText(
        (def.style & kWrap) != 0
            ? WrapText(text, font(), std::max(1, rect.width() - 8)).join(QLatin1Char('\n'))
            : text);
  } else if (c->edit != nullptr) {
    c->edit->setText(text);
  } else if (c->memo != nullptr) {
    const QSignalBlocker block(c->memo);
    c->memo->setPlainText(QString(text).remove(QLatin1Char('\r')));
  } else if (c->radio != nullptr) {
    c->radio->setText(text);
  } else if (c->label != nullptr && def.kind != ControlKind::Icon) {
    c->shown = def.text;
    c->label->setText(text);
    if (captionsFitted_ != nullptr && IsCaption(def)) captionsFitted_->push_back(c->label);
    else FitLabel(*c->label);
  } else if (c->box != nullptr) {
    c->box->setTitle(text);
  }

  if (id > 0) {
    if (auto old = controls_.find(id); old != controls_.end())
      std::erase(radios_, old->second.get());
    if (c->radio != nullptr) radios_.push_back(c.get());
    if (id < kFlatIds) {
      if (byId_.size() <= static_cast<size_t>(id)) byId_.resize(static_cast<size_t>(id) + 1, nullptr);
      byId_[static_cast<size_t>(id)] = c.get();
    }
    controls_[id] = std::move(c);
  } else {
    unnamed_.push_back(std::move(c));  // never addressed
  }
}

QWidget* QtWindow::Widget(int id) const {
  const Control* c = Find(id);
  return c == nullptr ? nullptr : c->widget;
}

QWidget* QtWindow::SpinArrow(int id, bool up) const {
  const Control* c = Find(id);
  if (c == nullptr) return nullptr;
  return up ? static_cast<QWidget*>(c->up) : static_cast<QWidget*>(c->down);
}

QAction* QtWindow::MenuAction(int command) const {
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actionCommands_[i] == command) return actions_[i];
  }
  return nullptr;
}

// ---- program operations -------------------------------------------------------

std::string QtWindow::GetText(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return {};
  if (c->edit != nullptr) return c->text;  // follows the field (textChanged)
  if (c->memo != nullptr) return c->memo->isReadOnly() ? c->text : S(c->memo->toPlainText());
  if (c->combo != nullptr) {
    const int row = ListSelected(id);
    return row >= 0 ? S(c->combo->itemText(row)) : "";
  }
  if (c->list != nullptr) {
    const int row = ListSelected(id);
    return row >= 0 ? S(c->list->item(row)->text()) : std::string();
  }
  return c->text;
}

void QtWindow::SetText(int id, const std::string& text) {
  Control* c = Find(id);
  if (c == nullptr) return;
  // The runs write every field many times with the text it has: the
  // comparison comes before any conversion.
  if (c->edit != nullptr) {
    if (c->text != text) c->edit->setText(Q(text));  // setText raises no textEdited
    return;
  }
  if (c->combo != nullptr) {
    ShowPending(*c);
    const QString q = Q(text);
    const QSignalBlocker block(c->combo);
    if (c->combo->currentText() != q) c->combo->setEditText(q);
    return;
  }
  if (c->list != nullptr || c->up != nullptr || c->def.kind == ControlKind::Icon) return;
  if (c->text == text) return;
  c->text = text;
  if (c->label != nullptr && waitDepth_ > 0) {
    // A busy window shows only the last of its texts (ShowPending).
    c->textPending = true;
    pending_ = true;
    return;
  }
  const QString q = Q(text);
  if (c->button != nullptr) {
    const int width = ToPixels(ControlRect(id)).width();
    c->button->setText((c->def.style & kWrap) != 0
                           ? WrapText(q, font(), std::max(1, width - 8)).join(QLatin1Char('\n'))
                           : q);
  } else if (c->memo != nullptr) {
    const QSignalBlocker block(c->memo);
    c->memo->setPlainText(QString(q).remove(QLatin1Char('\r')));
  } else if (c->radio != nullptr) {
    c->radio->setText(q);
  } else if (c->label != nullptr) {
    c->shown = text;
    c->label->setText(q);
    if (!c->warning) FitLabel(*c->label);
  } else if (c->box != nullptr) {
    c->box->setTitle(q);
  }
}

void QtWindow::Enable(int id, bool on) {
  Control* c = Find(id);
  if (c == nullptr) return;
  c->widget->setEnabled(on);
  if (c->down != nullptr) c->down->setEnabled(on);
}

bool QtWindow::IsEnabled(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->widget->isEnabled();
}

void QtWindow::ListClear(int id) {
  Control* c = Find(id);
  if (c == nullptr) return;
  if (c->combo != nullptr) {
    c->pendingRow = kNoPendingRow;
    const QSignalBlocker block(c->combo);
    c->combo->clear();
    c->combo->setCurrentIndex(-1);
    c->combo->EntriesChanged();
    c->widest = 0;
    c->condensed = false;
    c->folded.clear();
    c->combo->setFont(QFont());
  } else if (c->list != nullptr) {
    const QSignalBlocker block(c->list);
    c->list->clear();
  }
}

void QtWindow::ListAppend(int id, const std::string& text) {
  Control* c = Find(id);
  if (c == nullptr) return;
  const QString q = Q(text);
  if (c->combo != nullptr) {
    ShowPending(*c);
    const QSignalBlocker block(c->combo);
    const int selected = c->combo->currentIndex();
    c->combo->addItem(q);
    c->combo->EntriesChanged();
    c->folded.push_back(Fold(q));
    // An editable list selects its first entry by itself; the program's
    // selection stays what it was.
    if (c->combo->currentIndex() != selected) c->combo->setCurrentIndex(selected);
    const int width = EntryWidth(text, q);
    if (width > c->widest) {
      c->widest = width;
      // A widest entry that fits the field in the dialog font leaves a list
      // that has not been condensed as it is, as FitCombo would.
      if (c->fieldRoom < 0) c->fieldRoom = ComboRoom(*c->combo);
      if (c->condensed || width > c->fieldRoom) c->condensed = FitCombo(*c->combo, q);
    }
    return;
  }
  if (c->list == nullptr) return;
  const QSignalBlocker block(c->list);
  int at = c->list->count();
  if ((c->def.style & kSorted) != 0) {
    // After the last entry that does not sort after the new one.
    const std::string key = Fold(q);
    at = 0;
    for (int i = c->list->count(); i > 0; --i) {
      if (!(key < Fold(c->list->item(i - 1)->text()))) {
        at = i;
        break;
      }
    }
  }
  c->list->insertItem(at, q);
}

int QtWindow::EntryWidth(const std::string& text, const QString& q) {
  if (auto it = entryWidths_.find(text); it != entryWidths_.end()) return it->second;
  // A bound on the entries kept: a session that loads many series starts
  // over now and then.
  if (entryWidths_.size() >= kEntryWidthsKept) entryWidths_.clear();
  // Measured once per text and font, kept with the captions.
  const CaptionKey key{font().key(), q, 0, 0, kEntryAdvance};
  int width = 0;
  if (!CaptionCache::Shared().Find(key, width)) {
    width = QFontMetrics(font()).horizontalAdvance(q);
    CaptionCache::Shared().Put(key, width, true);
  }
  entryWidths_.emplace(text, width);
  return width;
}

int QtWindow::ListCount(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return 0;
  if (c->combo != nullptr) return c->combo->count();
  if (c->list != nullptr) return c->list->count();
  return 0;
}

std::string QtWindow::ListText(int id, int index) const {
  if (index < 0 || index >= ListCount(id)) return {};
  const Control* c = Find(id);
  return c->combo != nullptr ? S(c->combo->itemText(index)) : S(c->list->item(index)->text());
}

int QtWindow::ListFindPrefix(int id, const std::string& prefix) const {
  const Control* c = Find(id);
  if (c == nullptr) return -1;
  const std::string key = Fold(Q(prefix));
  if (c->combo != nullptr) {
    for (size_t i = 0; i < c->folded.size(); ++i) {
      if (c->folded[i].compare(0, key.size(), key) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  const int n = ListCount(id);
  for (int i = 0; i < n; ++i) {
    if (Fold(Q(ListText(id, i))).compare(0, key.size(), key) == 0) return i;
  }
  return -1;
}

void QtWindow::ListSelect(int id, int index) {
  Control* c = Find(id);
  if (c == nullptr) return;
  const int n = ListCount(id);
  const int row = (index >= 0 && index < n) ? index : -1;
  if (c->combo != nullptr) {
    if (waitDepth_ > 0) {
      // A busy window shows only the last selection (ShowPending).
      c->pendingRow = row;
      pending_ = true;
      return;
    }
    c->pendingRow = kNoPendingRow;
    const QSignalBlocker block(c->combo);
    c->combo->setCurrentIndex(row);
    c->combo->lineEdit()->setCursorPosition(0);  // a long entry shows its beginning
  } else if (c->list != nullptr) {
    const QSignalBlocker block(c->list);
    if (row < 0) {
      c->list->clearSelection();
      c->list->setCurrentRow(-1);
    } else {
      c->list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    c->list->viewport()->update();
  }
}

int QtWindow::ListSelected(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return -1;
  if (c->combo != nullptr)
    return c->pendingRow != kNoPendingRow ? c->pendingRow : c->combo->currentIndex();
  if (c->list != nullptr) {
    const QList<QListWidgetItem*> items = c->list->selectedItems();
    return items.isEmpty() ? -1 : c->list->row(items.front());
  }
  return -1;
}

void QtWindow::SetCheck(int id, bool on) {
  Control* c = Find(id);
  if (c == nullptr || c->radio == nullptr) return;
  if (on) {
    for (Control* other : radios_) {
      if (other->group == c->group && other != c) other->radio->setChecked(false);
    }
  }
  c->radio->setChecked(on);
}

bool QtWindow::IsChecked(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->radio != nullptr && c->radio->isChecked();
}

void QtWindow::SpinSetRange(int id, int lo, int hi) {
  Control* c = Find(id);
  if (c == nullptr || c->up == nullptr) return;
  c->lo = std::min(lo, hi);
  c->hi = std::max(lo, hi);
  c->pos = std::clamp(c->pos, c->lo, c->hi);
}

void QtWindow::SpinSetPos(int id, int pos) {
  Control* c = Find(id);
  if (c != nullptr && c->up != nullptr) c->pos = std::clamp(pos, c->lo, c->hi);
}

int QtWindow::SpinPos(int id) const {
  const Control* c = Find(id);
  return c == nullptr ? 0 : c->pos;
}

void QtWindow::AddControlTool(int id, const std::string& text) { tools_.AddControl(id, text); }

void QtWindow::AddRectTool(int tool, Rect r, const std::string& text) { tools_.AddRect(tool, r, text); }

void QtWindow::SetToolText(int tool, const std::string& text) { tools_.SetText(tool, text); }

std::string QtWindow::ToolText(int tool) const { return tools_.Text(tool); }

Rect QtWindow::ControlRect(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return {};
  return RectOf(c->def);
}

int QtWindow::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons) {
  ShowPending();  // the window behind the box shows the state the message is about
  QWidget* owner = isVisible() ? static_cast<QWidget*>(this) : parentWidget();
  QMessageBox box(
      QMessageBox::NoIcon, Q(caption), Q(text),
      buttons == MsgButtons::Ok ? QMessageBox::Ok : (QMessageBox::Ok | QMessageBox::Cancel), owner);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(buttons == MsgButtons::Ok ? QMessageBox::Ok : QMessageBox::Cancel);
  // F1 in the box opens the help window over it, as in every window.
  QShortcut help(QKeySequence(Qt::Key_F1), &box);
  connect(&help, &QShortcut::activated, this, [this] {
    if (!ended_) handler_.OnCommand(kCmdHelp);
  });
  const int answer = box.exec();
  if (buttons == MsgButtons::Ok) return IDOK;
  return answer == QMessageBox::Ok ? IDOK : IDCANCEL;
}

void QtWindow::SetTimer(int id, int ms) {
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] {
      if (!ended_) handler_.OnTimer(id);
    });
  }
  timer->start(ms);
}

void QtWindow::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

void QtWindow::BeginWaitCursor() {
  ++waitDepth_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtWindow::EndWaitCursor() {
  if (waitDepth_ == 0) return;
  --waitDepth_;
  if (waitDepth_ == 0) ShowPending();
  QApplication::restoreOverrideCursor();
}

void QtWindow::ShowPending(Control& c) {
  if (c.combo != nullptr && c.pendingRow != kNoPendingRow) {
    const int row = c.pendingRow;
    c.pendingRow = kNoPendingRow;
    const QSignalBlocker block(c.combo);
    c.combo->setCurrentIndex(row);
    c.combo->lineEdit()->setCursorPosition(0);  // a long entry shows its beginning
  }
  if (c.label != nullptr && c.textPending) {
    // A busy time often ends on the text it began with: such a label is
    // left as it is, unless its marking went meanwhile.
    c.textPending = false;
    if (c.text != c.shown) {
      c.shown = c.text;
      c.label->setText(Q(c.text));
      if (!c.warning) FitLabel(*c.label);
    } else if (c.refit && !c.warning) {
      FitLabel(*c.label);
    }
    c.refit = false;
  }
}

void QtWindow::ShowPending() {
  if (!pending_) return;
  pending_ = false;
  for (auto& [id, c] : controls_) ShowPending(*c);
}

void QtWindow::Repaint() {
  // The whole window, its background included, is painted again at the
  // next turn of the event loop, after the texts of a busy time are shown;
  // a second request before then costs nothing.
  ClearWarnings();
  ShowPending();
  update();
}

void QtWindow::RepaintChanged() {
  // A widget asks for its own repaint when its text, selection, font or
  // palette changes: clearing the marks and showing the texts of a busy
  // time is all it takes, the other widgets show what they showed.
  ClearWarnings();
  ShowPending();
}

void QtWindow::PaintPending() {
  // The widgets changed since their last paint have asked the window for
  // its update request, which waits in the queue behind the events before
  // it (timers of other windows among them): it is sent now.
  QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

void QtWindow::ApplyWarning(Control& c, bool on) {
  if (c.label == nullptr || c.warning == on) return;
  c.warning = on;
  warnings_ += on ? 1 : -1;
  if (on) {
    c.label->setFont(WarningFont(font()));
    QPalette p = c.label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::WindowText, QColor(255, 0, 0));
    }
    c.label->setPalette(p);
    c.label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  } else {
    c.label->setPalette(QPalette());
    c.label->setAlignment(c.align);
    if (c.textPending)
      c.refit = true;  // when its text is shown
    else
      FitLabel(*c.label);
  }
}

void QtWindow::SetWarning(int id) {
  Control* c = Find(id);
  if (c != nullptr && c->def.kind == ControlKind::Result) ApplyWarning(*c, true);
}

void QtWindow::ClearWarnings() {
  if (warnings_ == 0) return;
  for (auto& [id, c] : controls_) ApplyWarning(*c, false);
}

bool QtWindow::HasWarning(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->warning;
}

void QtWindow::SetFocus(int id) {
  Control* c = Find(id);
  if (c == nullptr) return;
  c->widget->setFocus(Qt::OtherFocusReason);
  if (c->button != nullptr && defaultButton_ != id) {
    if (Control* old = Find(defaultButton_); old != nullptr && old->button != nullptr)
      old->button->setDefault(false);
    defaultButton_ = id;
    c->button->setDefault(true);
  }
}

int QtWindow::Focus() const {
  for (const QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
    for (const auto& [id, c] : controls_) {
      if (id > 0 && c->widget == w) return id;
    }
  }
  return 0;
}

void QtWindow::EndDialog(int result) {
  if (ended_) return;
  ended_ = true;
  endResult_ = result;
  for (auto& [id, timer] : timers_) timer->stop();
  QToolTip::hideText();
  done(result);
}

// ---- the user's actions -------------------------------------------------------

void QtWindow::OnRadioClicked(int id) {
  Control* c = Find(id);
  if (c == nullptr) return;
  if (ended_) {
    // Keeps the look of a closed window as it was.
    const QSignalBlocker block(c->radio);
    c->radio->setChecked(!c->radio->isChecked());
    return;
  }
  SetCheck(id, true);  // a click checks, even a button that was checked already
  handler_.OnCommand(id);
}

void QtWindow::OnSpinArrow(int id, bool up) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !c->widget->isEnabled()) return;
  const bool writes = (c->def.style & kSpinWrites) != 0;
  const Control* buddy = Find(c->def.buddy);
  int pos = c->pos;
  if (writes && buddy != nullptr) pos = std::clamp(CAtoi(GetText(c->def.buddy)), c->lo, c->hi);
  if ((up && pos >= c->hi) || (!up && pos <= c->lo)) return;  // at the end: nothing moves
  pos += up ? 1 : -1;
  c->pos = pos;
  if (writes && buddy != nullptr) SetText(c->def.buddy, Format("%i", pos));
  handler_.OnSpin(id, kSpinThumbPosition, pos);
  if (ended_) return;
  handler_.OnSpin(id, kSpinEndScroll, pos);
}

void QtWindow::PressEnter() {
  if (ended_) return;
  const int focused = Focus();
  const Control* f = Find(focused);
  int command = defaultButton_ != 0 ? defaultButton_ : IDOK;
  if (f != nullptr && f->button != nullptr) command = focused;
  const Control* button = Find(command);
  if (button != nullptr && !button->widget->isEnabled()) return;
  handler_.OnCommand(command);
}

bool QtWindow::HandleDialogKey(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if ((mods & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
      PressEnter();
      return true;
    case Qt::Key_Escape:
      if (!ended_) handler_.OnCommand(IDCANCEL);
      return true;
    case Qt::Key_F1:
      if (mods != Qt::NoModifier) return false;
      if (!ended_) handler_.OnCommand(kCmdHelp);
      return true;
    default:
      return false;
  }
}

bool QtWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(e))) return true;
  if (e->type() == QEvent::FocusOut) {
    // A drop-down list's typed text is never a pick: Qt would select an
    // entry that the text names when the field loses the focus, so such a
    // text goes back to the selected entry's first.
    // (The list itself has the focus and hands the event to its field.)
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo == nullptr && watched->isWidgetType())
      combo = qobject_cast<QComboBox*>(static_cast<QWidget*>(watched)->parentWidget());
    if (combo != nullptr && combo->lineEdit() != nullptr) {
      const QString typed = combo->lineEdit()->text();
      const QString selected =
          combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
      if (typed != selected && combo->findText(typed, Qt::MatchFixedString) >= 0) {
        const QSignalBlocker block(combo);
        combo->lineEdit()->setText(selected);
      }
    }
  }
  return QDialog::eventFilter(watched, e);
}

void QtWindow::keyPressEvent(QKeyEvent* e) {
  if (HandleDialogKey(e)) return;
  QDialog::keyPressEvent(e);
}

void QtWindow::closeEvent(QCloseEvent* e) {
  if (ended_) {
    e->accept();
    return;
  }
  e->ignore();  // only EndDialog closes the window
  handler_.OnCommand(IDCANCEL);
}

void QtWindow::reject() {
  if (!ended_) handler_.OnCommand(IDCANCEL);
}

QString QtWindow::Wrapped(const std::string& text) const {
  return WrapText(Q(text), QToolTip::font(), kTipWidthPx).join(QLatin1Char('\n'));
}

void QtWindow::ShowToolTip(const QPoint& clientPos, const QPoint& globalPos) {
  const ToolTable::Tool* t =
      tools_.Find([this](int id) { return ControlRect(id); },
                  [&](const Rect& r) { return ToPixels(r).contains(clientPos); });
  if (t == nullptr) {
    // Over a drop-down list without a tip of its own whose field cannot
    // show its whole text (a long core name): the tip is that text.
    for (const auto& [id, c] : controls_) {
      if (c->combo == nullptr || !c->combo->geometry().contains(clientPos)) continue;
      const QString shown = c->combo->lineEdit()->text();
      if (QFontMetrics(c->combo->lineEdit()->font()).horizontalAdvance(shown) <=
          ComboRoom(*c->combo))
        break;
      QToolTip::showText(globalPos, Wrapped(S(shown)), client_, c->combo->geometry(), kTipShowMs);
      return;
    }
    QToolTip::hideText();
    return;
  }
  const QRect r = ToPixels(t->rect ? t->r : ControlRect(t->id));
  QToolTip::showText(globalPos, Wrapped(t->text), client_, r, kTipShowMs);
}

void QtWindow::showEvent(QShowEvent* e) {
  FixFrame();  // before the window is mapped, so the window manager sees it
  QDialog::showEvent(e);
  // What the window measured while it was filled (its lists) is written
  // to the captions' cache on the fitting thread.
  CaptionFitter::Shared(font()).Post([] { CaptionCache::Shared().SaveIfChanged(); });
  if (const char* path = std::getenv("KOLVAR_BENCH_GEOMETRY"); path != nullptr && *path != '\0') {
    WriteBenchGeometry(path);
    ListenForBenchRepaints();
  }
}

namespace {

// For the on-screen bench only: a client message of type STRING whose first
// word is kBenchRepaintWord ("KQDV"), sent to a shown top-level window, has
// that window repainted whole at once, every widget in it, as the offscreen
// bench's bare repaint does; the bench times it to its last drawing on the
// screen. An expose would not do: Qt answers it from its backing store
// without painting a widget.
constexpr uint32_t kBenchRepaintWord = 0x4B514456;

class BenchRepaintFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* g = static_cast<const xcb_generic_event_t*>(message);
    if ((g->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* m = static_cast<const xcb_client_message_event_t*>(message);
    if (m->format != 32 || m->type != XCB_ATOM_STRING || m->data.data32[0] != kBenchRepaintWord) return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->internalWinId() == m->window) {
        w->repaint();
        return true;
      }
    }
    return false;
  }
};

}  // namespace

void QtWindow::ListenForBenchRepaints() {
  static BenchRepaintFilter filter;
  static bool listening = false;
  if (listening || QCoreApplication::instance() == nullptr) return;
  QCoreApplication::instance()->installNativeEventFilter(&filter);
  listening = true;
}

// For the on-screen bench only: appends one block of the controls', spin
// arrows' and menu commands' rectangles within this window, in pixels
// ("c|u|d|m number x y width height"), so that its X client can click them.
void QtWindow::WriteBenchGeometry(const char* path) const {
  std::string block = "window\n";
  auto add = [&](char kind, int number, const QWidget* w, QRect r) {
    if (w == nullptr) return;
    r.moveTopLeft(w->mapTo(this, QPoint(0, 0)) + r.topLeft());
    block += Format("%c %d %d %d %d %d\n", kind, number, r.x(), r.y(), r.width(), r.height());
  };
  for (const auto& [id, c] : controls_) {
    add('c', id, c->widget, c->widget != nullptr ? c->widget->rect() : QRect());
    if (c->up != nullptr) add('u', id, c->up, c->up->rect());
    if (c->down != nullptr) add('d', id, c->down, c->down->rect());
  }
  for (size_t i = 0; i < actions_.size(); ++i)
    add('m', actionCommands_[i], menuBar_, menuBar_->actionGeometry(actions_[i]));
  block += "end\n";
  if (FILE* f = std::fopen(path, "a")) {
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
}

void QtWindow::FixFrame() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* c = x11->connection();
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) return;
  // The Motif hints: flags, functions, decorations, input mode, status.
  enum : uint32_t { kFunctions = 1, kDecorations = 2 };
  enum : uint32_t { kFuncMove = 4, kFuncMinimize = 8, kFuncClose = 32 };
  enum : uint32_t { kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32 };
  uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose,
                       kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  if (tmpl_.minimizeBox) {
    hints[1] |= kFuncMinimize;
    hints[2] |= kDecorMinimize;
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), atom->atom,
                      atom->atom, 32, 5, hints);
  xcb_flush(c);
  std::free(atom);
}

bool QtWindow::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    if (!ended_) ShowToolTip(client_->mapFrom(this, help->pos()), help->globalPos());
    e->accept();
    return true;
  }
  return QDialog::event(e);
}

// ---- the factory ----------------------------------------------------------------

int QtFactory::RunModal(const DialogTemplate& t, IDialogHandler& h) {
  QWidget* parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  QtWindow w(t, h, parent);
  h.OnInitDialog(w);
  if (!w.Ended()) w.exec();
  return w.Ended() ? w.Result() : IDCANCEL;
}

std::unique_ptr<QtWindow> QtFactory::Open(const DialogTemplate& t, IDialogHandler& h) {
  auto w = std::make_unique<QtWindow>(t, h, nullptr);
  h.OnInitDialog(*w);
  if (!w->Ended()) {
    w->show();
    w->activateWindow();
  }
  return w;
}

}  // namespace kolvar::ui
