#include "ui/SymbolImage.h"

#include "platform/Log.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QSet>

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Codepoints of fonts-material-design-icons-iconfont; the Material name follows each entry.
const QHash<QString, char32_t>& codepoints()
{
    static const QHash<QString, char32_t> table{
        {"123.rectangle", 0xf045},                                // pin
        {"a", 0xe262},                                            // text_fields
        {"accessibility", 0xe84e},                                // accessibility
        {"arrow.backward", 0xe5c4},                               // arrow_back
        {"arrow.clockwise", 0xe5d5},                              // refresh
        {"arrow.down.left", 0xf1e5},                              // south_west
        {"arrow.forward", 0xe5c8},                                // arrow_forward
        {"arrow.triangle.branch", 0xf184},                        // alt_route
        {"arrow.turn.up.left", 0xe15e},                           // reply
        {"arrow.up.and.down.text.horizontal", 0xe5d6},            // unfold_less
        {"arrow.up.right.and.arrow.down.left.rectangle", 0xe881}, // find_replace
        {"calendar", 0xe935},                                     // calendar_today
        {"character.cursor.ibeam", 0xe8ce},                       // spellcheck
        {"checkmark", 0xe5ca},                                    // check
        {"checkmark.seal", 0xef76},                               // verified
        {"chevron.left.slash.chevron.right", 0xe86f},             // code
        {"clipboard", 0xe14f},                                    // content_paste
        {"clock", 0xe8b5},                                        // schedule
        {"command", 0xeae6},                                      // keyboard_control_key
        {"command.circle", 0xe312},                               // keyboard
        {"curlybraces", 0xead3},                                  // data_object
        {"decrease.quotelevel", 0xe23d},                          // format_indent_decrease
        {"delete.left", 0xe14a},                                  // backspace
        {"doc", 0xe24d},                                          // insert_drive_file
        {"doc.text.magnifyingglass", 0xe880},                     // find_in_page
        {"envelope", 0xe0be},                                     // email
        {"exclamationmark.triangle", 0xe002},                     // warning
        {"eye", 0xe8f4},                                          // visibility
        {"eye.slash", 0xe8f5},                                    // visibility_off
        {"globe", 0xe894},                                        // language
        {"hammer", 0xe869},                                       // build
        {"horn", 0xef49},                                         // campaign
        {"increase.quotelevel", 0xe23e},                          // format_indent_increase
        {"info.circle", 0xe88e},                                  // info
        {"link", 0xe157},                                         // link
        {"list.bullet", 0xe241},                                  // format_list_bulleted
        {"list.star", 0xe6b1},                                    // checklist
        {"lock", 0xe897},                                         // lock
        {"lock.circle", 0xf042},                                  // password
        {"magnifyingglass", 0xe8b6},                              // search
        {"mic", 0xe029},                                          // mic
        {"mic.and.signal.meter", 0xe8c8},                         // settings_voice
        {"mic.fill", 0xe029},                                     // mic
        {"number", 0xe9ef},                                       // tag
        {"option", 0xf028},                                       // keyboard_alt
        {"pencil.and.scribble", 0xe745},                          // edit_note
        {"plus", 0xe145},                                         // add
        {"point.3.filled.connected.trianglepath.dotted", 0xe0b6}, // call_split
        {"rectangle.and.pencil.and.ellipsis", 0xf1c6},            // text_snippet
        {"return.left", 0xe31b},                                  // keyboard_return
        {"scissors", 0xe14e},                                     // content_cut
        {"shift", 0xe318},                                        // keyboard_capslock
        {"slash.circle.fill", 0xe14b},                            // block
        {"space", 0xe256},                                        // space_bar
        {"sparkles", 0xe65f},                                     // auto_awesome
        {"speaker.wave.2", 0xe050},                               // volume_up
        {"speaker.wave.2.fill", 0xe050},                          // volume_up
        {"stop.circle", 0xef71},                                  // stop_circle
        {"stop.fill", 0xe047},                                    // stop
        {"text.alignleft", 0xe236},                               // format_align_left
        {"text.badge.checkmark", 0xf071},                         // summarize
        {"voiceover", 0xe91f},                                    // record_voice_over
        {"wand.and.stars.inverse", 0xe663},                       // auto_fix_high
        {"waveform", 0xe1b8},                                     // graphic_eq
        {"xmark", 0xe5cd},                                        // close
    };
    return table;
}

QString fontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontPath));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        if (!families.isEmpty())
            return families.first();
        Log::warning(lcUi(),
                     QStringLiteral("Material Design icon font not found at %1").arg(QString::fromLatin1(kFontPath)));
        return QStringLiteral("Material Icons");
    }();
    return family;
}

void reportUnknown(const QString& name)
{
    static QSet<QString> reported;
    if (reported.contains(name))
        return;
    reported.insert(name);
    Log::warning(lcUi(), QStringLiteral("No symbol image for \"%1\"").arg(name));
}

} // namespace

namespace SymbolImage {

bool contains(const QString& name)
{
    return codepoints().contains(name);
}

QString glyph(const QString& name)
{
    const auto it = codepoints().constFind(name);
    if (it == codepoints().constEnd()) {
        reportUnknown(name);
        return {};
    }
    const char32_t codepoint = it.value();
    return QString::fromUcs4(&codepoint, 1);
}

QFont font(qreal pixelSize, QFont::Weight weight)
{
    QFont result(fontFamily());
    result.setPixelSize(qMax(1, qRound(pixelSize)));
    result.setWeight(weight);
    result.setStyleStrategy(QFont::PreferAntialias);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pixelSize, const QColor& color)
{
    const QString text = glyph(name);
    if (text.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    // The icon font's glyphs fill the em square; centring that square keeps the symbol centred whatever the
    // font's ascent and descent.
    const QRectF square(rect.center().x() - pixelSize / 2, rect.center().y() - pixelSize / 2, pixelSize, pixelSize);
    const QFontMetricsF metrics(painter.font());
    const qreal baseline =
        square.top() + (square.height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    const qreal advance = metrics.horizontalAdvance(text);
    painter.drawText(QPointF(square.center().x() - advance / 2, baseline), text);
    painter.restore();
}

QPixmap pixmap(const QString& name, qreal pixelSize, const QColor& color, qreal devicePixelRatio)
{
    if (!contains(name)) {
        reportUnknown(name);
        return {};
    }
    const int side = qMax(1, qCeil(pixelSize * devicePixelRatio));
    QPixmap result(side, side);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, QRectF(0, 0, side / devicePixelRatio, side / devicePixelRatio), name, pixelSize, color);
    return result;
}

} // namespace SymbolImage
