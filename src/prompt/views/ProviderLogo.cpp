#include "prompt/views/ProviderLogo.h"

#include <QFile>
#include <QIcon>
#include <QPainter>

namespace ProviderLogo {

QString assetName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::anthropic:
        return QStringLiteral("anthropic2");
    case AIProvider::ollama:
        return QStringLiteral("ollama2");
    case AIProvider::openAI:
        return QStringLiteral("openai2");
    case AIProvider::gemini:
        return QStringLiteral("gemini2");
    }
    return {};
}

QPixmap pixmap(AIProvider provider, int size, qreal devicePixelRatio)
{
    const QString name = assetName(provider);
    for (const QString& suffix : {QStringLiteral(".png"), QStringLiteral(".svg")}) {
        const QString path = QStringLiteral(":/images/") + name + suffix;
        if (QFile::exists(path))
            return QIcon(path).pixmap(QSize(size, size), devicePixelRatio);
    }
    static const QColor colors[] = {
        QColor(204, 120, 92), QColor(40, 40, 40), QColor(16, 163, 127), QColor(66, 133, 244)};
    QPixmap badge(QSize(size, size) * devicePixelRatio);
    badge.setDevicePixelRatio(devicePixelRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors[static_cast<int>(provider) % 4]);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    QFont font = painter.font();
    font.setPixelSize(qMax(6, size * 2 / 3));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, AIProviders::rawValue(provider).left(1));
    return badge;
}

} // namespace ProviderLogo
