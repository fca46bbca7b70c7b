#pragma once

// The in-memory desktop the prompt-panel and autocomplete tests run on: settings stores, a frontmost
// text editor with one focused field, the clipboard and a System Events runner that types into that
// field. Header-only; link tav_platform_memory, tav_settings and tav_signals.

#include "platform/Platform.h"
#include "platform/memory/MemoryAccessibility.h"
#include "platform/memory/MemoryBundle.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryScripting.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "platform/memory/MemoryWorkspace.h"
#include "settings/AIProvider.h"
#include "settings/Defaults.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

#include <QImage>
#include <QList>
#include <QVariantHash>
#include <memory>
#include <optional>

struct AssistantTestDesktop
{
    static constexpr qint32 editorPid = 4242;

    std::shared_ptr<MemoryUserDefaults> userDefaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryAccessibility> accessibility = std::make_shared<MemoryAccessibility>();
    std::shared_ptr<MemoryScripting> scripting =
        std::make_shared<MemoryScripting>(accessibility.get(), pasteboard.get());
    std::shared_ptr<MemoryBundle> bundle = std::make_shared<MemoryBundle>(
        QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.corbrook.tavolinai")},
                    {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0.0")}});

    AXUIElement application;
    AXUIElement window;
    AXUIElement field;

    // A text editor ("TextEdit", window "Notes") is frontmost with its empty text area focused.
    AssistantTestDesktop()
    {
        PlatformServices services;
        services.userDefaults = userDefaults;
        services.keychain = keychain;
        services.workspace = workspace;
        services.pasteboard = pasteboard;
        services.accessibility = accessibility;
        services.scripting = scripting;
        services.bundle = bundle;
        Platform::install(services);

        RunningApplication editor;
        editor.localizedName = QStringLiteral("TextEdit");
        editor.processIdentifier = editorPid;
        editor.bundleIdentifier = QStringLiteral("com.example.textedit");
        workspace->setFrontmostApplication(editor);
        workspace->setApplicationPath(QStringLiteral("com.example.textedit"), QStringLiteral("/apps/textedit.desktop"));
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        workspace->setFileIcon(QStringLiteral("/apps/textedit.desktop"), icon);

        application = accessibility->addApplication(editorPid);
        window = accessibility->addElement(application, QStringLiteral("AXWindow"));
        accessibility->setAttribute(
            application, QStringLiteral("AXFocusedWindow"), AXAttributeValue::fromElement(window));
        accessibility->setAttribute(
            window, QStringLiteral("AXTitle"), AXAttributeValue::fromString(QStringLiteral("Notes")));
        field = accessibility->addElement(window, QStringLiteral("AXTextArea"));
        setFieldText(QString());
        select(QString());
        accessibility->focus(field);
    }

    ~AssistantTestDesktop()
    {
        Defaults::shared().waitForPendingKeychainWrites();
        Platform::install({});
    }

    void setFieldText(const QString& text)
    {
        accessibility->setAttribute(field, QStringLiteral("AXValue"), AXAttributeValue::fromString(text));
    }
    QString fieldText() const
    {
        const auto value = accessibility->storedAttribute(field, QStringLiteral("AXValue"));
        return value ? value->asString().value_or(QString()) : QString();
    }
    // The text the editor reports as selected (empty: nothing is selected).
    void select(const QString& text)
    {
        accessibility->setAttribute(field, QStringLiteral("AXSelectedText"), AXAttributeValue::fromString(text));
    }
    void noFrontmostApplication() { workspace->setFrontmostApplication(std::nullopt); }

    // OpenAI through a fixture server: key, model and base address.
    static void useOpenAI(const QString& key, const QString& model = QStringLiteral("gpt-4o"))
    {
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        Defaults::shared().setOpenAIAPIKey(key);
        Defaults::shared().setOpenAISelectedModel(model);
        Defaults::shared().waitForPendingKeychainWrites();
    }
};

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
