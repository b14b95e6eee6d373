/*
 * Paints car liveries pixel by pixel and hands them out as textures. A resource name is matched to
 * a car and a skin digit; the car's layout then turns metres on the body into texture rows and
 * columns, and the palette supplies the colours. Lettering is rasterised from a font into a
 * coverage mask and blended over the finished stripes. The font and the painted textures are kept
 * after first use, so later requests for the same name share one texture. Without a font the skins
 * still come out, only unlettered.
 */
#include "content/cars/CarSkins.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "content/cars/PoliceCars.h"
#include "gui/Font.h"
#include "platform/Log.h"

namespace content::cars {
namespace {

using render::Color32;

// Some colours serve twice: `edge` is also the second colour of the chequers, and `stripe` also
// paints the pinstripe under the windows and the line along the nose and tail band. Where `lower`
// equals `base`, the sills don't stand out.
struct Palette {
  Color32 base;     // body paint
  Color32 stripe;   // the broad side stripe
  Color32 edge;     // the thin lines either side of it
  Color32 letters;  // "POLISI"
  Color32 lower;    // sills and lower doors
  bool checker;     // a chequered stripe instead of a plain one
};

constexpr Color32 kWhite{246, 247, 250, 255};
constexpr Color32 kNavy{18, 36, 96, 255};
constexpr Color32 kBlue{28, 70, 170, 255};
constexpr Color32 kYellow{250, 200, 30, 255};
constexpr Color32 kOrange{244, 140, 28, 255};

// 0 standard patrol, 1 highway patrol (chequered band), 2 night navy, 3 traffic unit (yellow-orange lower body).
constexpr Palette kPalettes[kSkinCount] = {
    {kWhite, kNavy, kYellow, kNavy, kWhite, false},
    {kWhite, kBlue, kYellow, kNavy, kWhite, true},
    {kNavy, kWhite, kYellow, kWhite, {12, 24, 66, 255}, false},
    {kWhite, kNavy, kOrange, kNavy, kYellow, false},
};

// t 0 gives a and 1 gives b; halfway from 246 to 18 is 132. The result is always opaque, whatever
// the alphas were.
Color32 Mix(Color32 a, Color32 b, float t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// A line of text as coverage, top row first.
struct Stamp {
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// The load is tried once. A failure is remembered too, so later calls return null without trying
// or logging again.
const gui::Font* LetteringFont() {
  static std::once_flag once;
  static std::unique_ptr<gui::Font> font;
  std::call_once(once, [] {
    std::string error;
    font = gui::Font::FromFile(gui::FontLibrary::kBoldPath, error);
    if (!font) platform::LogWarn("car skins: no lettering font ({}); skins get stripes only", error);
  });
  return font.get();
}

// Lays the glyphs out along a pen, merges them into one mask, then trims it. With no font the
// stamp is empty and draws nothing. Each char is taken as a whole character, so the text must be
// plain ASCII.
Stamp MakeStamp(std::string_view text, float pixelSize) {
  Stamp s;
  const gui::Font* font = LetteringFont();
  if (!font) return s;
  const gui::Font::VMetrics vm = font->Metrics(pixelSize);
  const float spacing = pixelSize * 0.06f;  // a little air between the capitals
  float pen = 0.f;
  std::vector<std::pair<float, gui::Font::Bitmap>> glyphs;
  for (char ch : text) {
    int g = font->FindGlyph(static_cast<char32_t>(ch));
    glyphs.emplace_back(pen, font->Rasterize(g, pixelSize));
    pen += font->Advance(g, pixelSize) + spacing;
  }
  // The two extra pixels, with the offset of 1 used when copying, leave a one-pixel margin around
  // the text for rounding.
  s.width = static_cast<int>(std::ceil(pen)) + 2;
  s.height = static_cast<int>(std::ceil(vm.ascent - vm.descent)) + 2;
  s.coverage.assign(static_cast<size_t>(s.width) * s.height, 0);
  const int baseline = static_cast<int>(std::lround(vm.ascent)) + 1;
  for (const auto& [x, bm] : glyphs)
    for (int y = 0; y < bm.height; ++y)
      for (int xx = 0; xx < bm.width; ++xx) {
        int px = static_cast<int>(std::lround(x)) + bm.xOffset + xx + 1;
        int py = baseline + bm.yOffset + y;
        // A glyph may reach outside its advance or the font's line height; those pixels are
        // dropped.
        if (px < 0 || py < 0 || px >= s.width || py >= s.height) continue;
        auto& c = s.coverage[static_cast<size_t>(py) * s.width + px];
        // Taking the larger value keeps a glyph's faint edge from erasing a neighbour it overlaps.
        c = std::max(c, bm.coverage[static_cast<size_t>(y) * bm.width + xx]);
      }
  // Trim the empty rows above and below the capitals so the letters sit where asked.
  int top = s.height, bottom = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.coverage[static_cast<size_t>(y) * s.width + x] > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // Nothing visible was drawn, as with blanks only, so there are no rows to trim to.
  if (bottom < top) return s;
  Stamp trimmed;
  trimmed.width = s.width;
  trimmed.height = bottom - top + 1;
  // Rows are stored one after another, so a single slice from the first inked row to the last is
  // the trimmed mask. The width stays as it was.
  trimmed.coverage.assign(s.coverage.begin() + static_cast<long>(top) * s.width,
                          s.coverage.begin() + static_cast<long>(bottom + 1) * s.width);
  return trimmed;
}

// A square image with row 0 at the bottom, while stamps have row 0 at the top.
class Canvas {
 public:
  explicit Canvas(int size) : m_size(size), m_px(static_cast<size_t>(size) * size) {}
  int Size() const { return m_size; }
  void Set(int x, int y, Color32 c) {
    if (x >= 0 && y >= 0 && x < m_size && y < m_size) m_px[static_cast<size_t>(y) * m_size + x] = c;
  }
  // Unlike Set, this doesn't check its range; callers must do so first, as Letter does.
  Color32 Get(int x, int y) const { return m_px[static_cast<size_t>(y) * m_size + x]; }
  // Rows y0..y1 (texture rows, bottom first) of the columns x0..x1.
  void Rect(int x0, int y0, int x1, int y1, Color32 c) {
    for (int y = std::max(0, y0); y <= std::min(m_size - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(m_size - 1, x1); ++x) Set(x, y, c);
  }
  // The stamp centred at (cx, cy); `rotated` lays it on the top band to read from in front of the
  // car (its top towards the windscreen).
  void Letter(const Stamp& s, int cx, int cy, Color32 c, bool rotated) {
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        std::uint8_t a = s.coverage[static_cast<size_t>(y) * s.width + x];
        if (!a) continue;
        int tx, ty;
        if (rotated) {
          // The text runs down the texture's rows, across the car, and its lower edge points to
          // higher columns, towards the nose.
          tx = cx + (y - s.height / 2);
          ty = cy + (s.width / 2 - x);
        } else {
          tx = cx + (x - s.width / 2);
          // The row is flipped because stamp rows count down and texture rows count up.
          ty = cy + (s.height / 2 - y);
        }
        if (tx < 0 || ty < 0 || tx >= m_size || ty >= m_size) continue;
        Set(tx, ty, Mix(Get(tx, ty), c, static_cast<float>(a) / 255.f));
      }
  }
  std::vector<Color32>& Pixels() { return m_px; }

 private:
  int m_size;
  std::vector<Color32> m_px;
};

}  // namespace

render::Color SkinBaseColor(int skin) { return render::ToColor(kPalettes[std::clamp(skin, 0, kSkinCount - 1)].base); }

// Later layers cover earlier ones: base, sills, stripes, then letters, which must come last
// because they blend with what lies beneath. Skin numbers out of range are clamped to the nearest
// palette.
render::TexturePtr PaintSkin(const SkinSpec& spec, int skin, const std::string& name) {
  const Palette& pal = kPalettes[std::clamp(skin, 0, kSkinCount - 1)];
  const SkinLayout& l = spec.layout;
  Canvas canvas(kSkinTextureSize);
  const int n = canvas.Size();
  canvas.Rect(0, 0, n - 1, n - 1, pal.base);
  // Maps a height on the car to a row in a band. Heights outside the layout stick to the band's
  // edge, so one side's paint can't spill into the next band.
  auto row = [&](float band0, float band1, float y) {
    float t = std::clamp((y - l.yMin) / (l.yMax - l.yMin), 0.f, 1.f);
    return static_cast<int>(std::lround((band0 + t * (band1 - band0)) * static_cast<float>(n)));
  };
  // Columns normally rise towards the nose. The left side is mirrored, with the nose at column 0,
  // so its text reads the right way round from outside.
  auto column = [&](float z, bool mirrored) {
    float t = std::clamp((z - l.zMin) / (l.zMax - l.zMin), 0.f, 1.f);
    if (mirrored) t = 1.f - t;
    return static_cast<int>(std::lround(t * static_cast<float>(n)));
  };
  // Measured on the left band and used for both sides, so the two bands must be equally high.
  const float pxPerMetreY = (kBandLeft1 - kBandLeft0) * static_cast<float>(n) / (l.yMax - l.yMin);
  const float pxPerMetreZ = static_cast<float>(n) / (l.zMax - l.zMin);
  const Stamp door = MakeStamp(kLettering, spec.textHeight * pxPerMetreY * 1.35f);
  for (int side = 0; side < 2; ++side) {
    const float b0 = side == 0 ? kBandLeft0 : kBandRight0;
    const float b1 = side == 0 ? kBandLeft1 : kBandRight1;
    // yMax maps to the first row past the band, hence the 1 taken off.
    const int low = row(b0, b1, l.yMin), high = row(b0, b1, l.yMax) - 1;
    // Lower body colour up to the sill line.
    canvas.Rect(0, low, n - 1, row(b0, b1, l.yMin + 0.12f), pal.lower);
    const int s0 = row(b0, b1, spec.stripeY - spec.stripeHeight * 0.5f);
    const int s1 = row(b0, b1, spec.stripeY + spec.stripeHeight * 0.5f);
    const int edge = std::max(2, static_cast<int>(std::lround(0.025f * pxPerMetreY)));
    // Each thin line is `edge` rows thick and stands `edge` rows clear of the stripe. With edge 2
    // and s0 100, the lower line fills rows 96 and 97, and 98 and 99 keep the colour beneath.
    canvas.Rect(0, s0 - 2 * edge, n - 1, s0 - edge - 1, pal.edge);
    canvas.Rect(0, s1 + edge + 1, n - 1, s1 + 2 * edge, pal.edge);
    if (pal.checker) {
      // Half the stripe's height gives two rows of checks: 40 rows make cells of 20. The minimum
      // of 4 also keeps the divisions below from dividing by zero.
      const int cell = std::max(4, (s1 - s0 + 1) / 2);
      for (int y = s0; y <= s1; ++y)
        for (int x = 0; x < n; ++x) {
          bool dark = (((x / cell) + ((y - s0) / cell)) % 2) == 0;
          canvas.Set(x, y, dark ? pal.stripe : pal.edge);
        }
    } else {
      canvas.Rect(0, s0, n - 1, s1, pal.stripe);
    }
    // A thin pinstripe under the windows, in the stripe colour.
    canvas.Rect(0, high - edge, n - 1, high, pal.stripe);
    canvas.Letter(door, column(spec.doorTextZ, side == 0), row(b0, b1, spec.doorTextY), pal.letters, false);
    (void)low;
  }
  // Top band: bonnet lettering, read from in front of the car.
  {
    const int t0 = static_cast<int>(kBandTop0 * static_cast<float>(n));
    const int t1 = static_cast<int>(kBandTop1 * static_cast<float>(n)) - 1;
    const int mid = (t0 + t1) / 2;
    // The top band spans the car's full width, twice xHalf.
    const float pxPerMetreX = (kBandTop1 - kBandTop0) * static_cast<float>(n) / (2.f * l.xHalf);
    const Stamp hood = MakeStamp(kLettering, spec.hoodTextHeight * pxPerMetreX * 1.35f);
    // Letters are laid out across the car (x, the band's rows).
    const float squash = pxPerMetreZ / pxPerMetreX;  // keep the letters' shape on the car
    // Once rotated, the stamp's height runs along the car and its width across it, and the two
    // directions differ in pixels per metre. Only the height is rescaled: at 200 along and 400
    // across, squash is 0.5 and 40 rows become 20.
    Stamp scaled;
    scaled.width = hood.width;
    scaled.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(hood.height) * squash)));
    scaled.coverage.resize(static_cast<size_t>(scaled.width) * scaled.height);
    for (int y = 0; y < scaled.height; ++y) {
      // Takes the nearest source row: at squash 0.5, row 10 reads row 20. The limit guards the
      // last row against rounding. For an empty stamp the width is 0, so nothing is read.
      int sy = std::min(hood.height - 1, static_cast<int>(static_cast<float>(y) / squash));
      for (int x = 0; x < scaled.width; ++x)
        scaled.coverage[static_cast<size_t>(y) * scaled.width + x] =
            hood.coverage[static_cast<size_t>(sy) * hood.width + x];
    }
    if (!hood.coverage.empty()) canvas.Letter(scaled, column(spec.hoodTextZ, false), mid, pal.letters, true);
  }
  // Nose and tail: base colour with the stripe colour along the bottom.
  canvas.Rect(0, static_cast<int>(kBandFront0 * static_cast<float>(n)), n - 1,
              static_cast<int>(kBandFront0 * static_cast<float>(n)) + 3, pal.stripe);

  auto texture = std::make_shared<render::Texture>(n, n, name);
  texture->SetPixels(canvas.Pixels());
  texture->filter = render::TextureFilter::Trilinear;
  // Clamping keeps filtering at the nose and tail columns from mixing in the opposite end.
  texture->wrap = render::TextureWrap::Clamp;
  return texture;
}

// Accepts a car's texture name followed by exactly one skin digit; anything else gives null. Only
// painted textures are cached, so a wrong name is checked afresh each time.
render::TexturePtr SkinTexture(std::string_view resourceName) {
  static std::mutex mutex;
  static std::map<std::string, render::TexturePtr, std::less<>> cache;
  // Held while painting as well, so two callers asking for the same skin can't both paint it; the
  // second waits and gets the cached one.
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(resourceName); it != cache.end()) return it->second;
  for (int car = 0; car < kPoliceCarCount; ++car) {
    const std::string_view base = kPoliceCars[car].textureName;
    if (resourceName.size() != base.size() + 1 || resourceName.substr(0, base.size()) != base) continue;
    const char digit = resourceName.back();
    if (digit < '0' || digit >= '0' + kSkinCount) return nullptr;
    auto texture = PaintSkin(CarSkinSpec(car), digit - '0', std::string(resourceName));
    cache.emplace(std::string(resourceName), texture);
    return texture;
  }
  return nullptr;
}

}  // namespace content::cars
