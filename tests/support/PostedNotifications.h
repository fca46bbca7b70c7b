#pragma once

#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

#include <QList>
#include <QStringList>
#include <QVariantHash>

// Records the notifications a panel posts, in order.
class PostedNotifications
{
public:
    struct Resize
    {
        QVariant height;
        QVariant centered;
    };

    PostedNotifications()
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        m_resize = center.observe(NotificationName::resizePromptWindow(), [this](const QVariantHash& info) {
            m_resizes.append({info.value(QStringLiteral("height")), info.value(QStringLiteral("centered"))});
        });
        m_close = center.observe(NotificationName::closePromptWindow(), [this](const QVariantHash& info) {
            ++m_closes;
            m_closeInfos.append(info);
        });
    }

    // The heights asked for, as "120" or "650 centered=false".
    QStringList heights() const
    {
        QStringList result;
        for (const Resize& resize : m_resizes) {
            QString entry = QString::number(resize.height.toDouble());
            if (resize.height.typeId() != QMetaType::Double)
                entry += QStringLiteral(" (not a double)");
            if (resize.centered.isValid())
                entry += QStringLiteral(" centered=") + (resize.centered.toBool() ? u"true" : u"false")
                    + (resize.centered.typeId() == QMetaType::Bool ? u"" : u" (not a bool)");
            result.append(entry);
        }
        return result;
    }
    QStringList takeHeights()
    {
        const QStringList result = heights();
        m_resizes.clear();
        return result;
    }
    int closes() const { return m_closes; }
    QList<QVariantHash> closeInfos() const { return m_closeInfos; }

private:
    NotificationSubscription m_resize;
    NotificationSubscription m_close;
    QList<Resize> m_resizes;
    int m_closes = 0;
    QList<QVariantHash> m_closeInfos;
};
