/*
 * Records drawing calls as a list of fill and text operations, then replays them on a canvas or
 * writes them out as SVG. MetafileRecorder appends operations until Finish moves the list into a
 * RecordedMetafile and marks the recorder finished, after which its calls draw nothing. Each text
 * operation carries its font and the extent measured when it was recorded, so neither replay nor
 * SVG measures text again.
 */
#include "RecordedMetafile.h"

#include <cstdio>

#include "BuiltinFont.h"
#include "CodePage.h"

namespace pavix::platform {

namespace {

std::string SvgColor(Color color) {
  // Eight bytes hold "#", six hex digits and the terminating NUL. %06X pads with zeros, e.g. a
  // pixel value of 0xFF becomes #0000FF.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(PixelOf(color)));
  return text;
}

// Escapes whatever would break element text or a double-quoted attribute. The apostrophe stays as
// is, because every attribute written here uses double quotes.
std::string XmlEscaped(std::string_view utf8) {
  std::string escaped;
  for (const char c : utf8) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

void RecordedMetafile::PlayOn(ICanvas& canvas) const {
  // The font is set before each text, so afterwards the canvas keeps the font of the last text.
  for (const DrawOperation& operation : operations_) {
    if (const auto* fill = std::get_if<FillOperation>(&operation)) {
      canvas.FillRect(fill->rect, fill->color);
    } else {
      const auto& text = std::get<TextOperation>(operation);
      canvas.SetFont(text.font);
      canvas.TextOut(text.x, text.y, text.text, text.background);
    }
  }
}

std::string RecordedMetafile::Svg() const {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(width_) + "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " +
                    std::to_string(width_) + " " + std::to_string(height_) + "\" shape-rendering=\"crispEdges\">\n";
  auto rect = [&svg](const Rect& r, Color color) {
    svg += "<rect x=\"" + std::to_string(r.left) + "\" y=\"" + std::to_string(r.top) + "\" width=\"" +
           std::to_string(r.right - r.left) + "\" height=\"" + std::to_string(r.bottom - r.top) + "\" fill=\"" +
           SvgColor(color) + "\"/>\n";
  };
  for (const DrawOperation& operation : operations_) {
    if (const auto* fill = std::get_if<FillOperation>(&operation)) {
      // Rectangles without area are dropped, because SVG treats a negative width or height as an
      // error.
      if (fill->rect.right > fill->rect.left && fill->rect.bottom > fill->rect.top) rect(fill->rect, fill->color);
      continue;
    }
    const auto& text = std::get<TextOperation>(operation);
    // The background box comes first so the text lies on top of it. The font size is the box
    // height, e.g. a box 16 high at y 40 gives font-size 16 and a baseline at 54.
    rect({text.x, text.y, text.x + text.extent.width, text.y + text.extent.height}, text.background);
    // The baseline a little above the bottom of the text's box.
    svg += "<text x=\"" + std::to_string(text.x) + "\" y=\"" + std::to_string(text.y + text.extent.height * 7 / 8) +
           "\" font-family=\"" + XmlEscaped(SystemToUtf8(text.font.name)) + ", monospace\" font-size=\"" +
           std::to_string(text.extent.height) + "\" fill=\"" + SvgColor(text.font.color) + "\"" +
           (text.font.bold ? " font-weight=\"bold\"" : "") + (text.font.italic ? " font-style=\"italic\"" : "") +
           (text.font.underline ? " text-decoration=\"underline\"" : "") + ">" + XmlEscaped(SystemToUtf8(text.text)) +
           "</text>\n";
  }
  return svg + "</svg>\n";
}

void MetafileRecorder::FillRect(const Rect& rect, Color color) {
  if (!finished_) operations_.emplace_back(FillOperation{rect, color});
}

void MetafileRecorder::TextOut(std::int32_t x, std::int32_t y, std::string_view text, Color background) {
  // Empty text records nothing, so no text operation holds an empty string.
  if (finished_ || text.empty()) return;
  operations_.emplace_back(TextOperation{x, y, std::string(text), font_, background, TextExtent(text)});
}

Size MetafileRecorder::TextExtent(std::string_view text) { return BuiltinTextExtent(font_, text); }

std::unique_ptr<IMetafile> MetafileRecorder::Finish() {
  finished_ = true;
  // operations_ is left moved-from, and finished_ keeps later calls from adding to it.
  return std::make_unique<RecordedMetafile>(width_, height_, std::move(operations_));
}

}  // namespace pavix::platform
