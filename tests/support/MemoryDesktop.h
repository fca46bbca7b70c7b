#pragma once

#include "platform/memory/MemoryAccessibility.h"
#include "platform/memory/MemoryBundle.h"
#include "platform/memory/MemoryEventMonitors.h"
#include "platform/memory/MemoryHotkeyFacility.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryLoginItems.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryScripting.h"
#include "platform/memory/MemorySpeechRecognizer.h"
#include "platform/memory/MemorySpeechSynthesizer.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "platform/memory/MemoryWorkspace.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

// The in-memory desktop the logic tests run on: the in-memory backends installed as the platform (all but
// the updater), this program's own bundle, builders for applications and text elements, and the text editor
// the prompt-panel and autocomplete tests write in. Taken down, it waits for the background work still
// reaching the platform. Link tav_memorydesktop.
struct MemoryDesktop
{
    static inline const QString ownBundleIdentifier = QStringLiteral("com.corbrook.tavolinai");
    static constexpr qint32 editorPid = 4242;

    enum class Start
    {
        empty,  // nothing is frontmost
        editor, // a text editor ("TextEdit", window "Notes") is frontmost with its empty text area focused
    };

    explicit MemoryDesktop(Start start = Start::empty);
    ~MemoryDesktop();
    MemoryDesktop(const MemoryDesktop&) = delete;
    MemoryDesktop& operator=(const MemoryDesktop&) = delete;

    // Installs the members as the platform again, once a test has put a backend of its own in one.
    void install();

    // Makes the application frontmost (no announcement) and adds its application element.
    RunningApplication frontmost(const QString& name, qint32 pid = 4242, const QString& bundleIdentifier = {});
    RunningApplication frontmostSelf(qint32 pid = 1);
    void noFrontmostApplication();

    // A text element under the application of the pid; only the given attributes are set.
    struct Field
    {
        QString role = QStringLiteral("AXTextArea");
        std::optional<QString> value;
        std::optional<CFRange> range;
        std::optional<QPointF> position;
        std::optional<QSizeF> size;
        std::optional<QString> placeholder;
        std::optional<qint64> lineNumber;
    };
    AXUIElement addField(qint32 pid, const Field& field);
    // "AXBoundsForRange" of the element: the rectangle for every range, or a failure when none.
    void setBoundsForRange(const AXUIElement& element, std::optional<QRectF> bounds);

    // The editor's text area (Start::editor).
    void setFieldText(const QString& text);
    QString fieldText() const;
    // The text in the editor's text area with the caret at its end, as after typing it.
    void typeInField(const QString& text);
    // The text the editor reports as selected (empty: nothing is selected).
    void select(const QString& text);

    // OpenAI as the active provider: key, model.
    static void useOpenAI(const QString& key, const QString& model = QStringLiteral("gpt-4o"));

    std::shared_ptr<MemoryUserDefaults> userDefaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryAccessibility> accessibility = std::make_shared<MemoryAccessibility>();
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryScripting> scripting =
        std::make_shared<MemoryScripting>(accessibility.get(), pasteboard.get());
    std::shared_ptr<MemorySpeechSynthesizer> speechSynthesizer = std::make_shared<MemorySpeechSynthesizer>();
    std::shared_ptr<MemorySpeechRecognizer> speechRecognizer = std::make_shared<MemorySpeechRecognizer>();
    std::shared_ptr<MemoryHotkeyFacility> hotkeys = std::make_shared<MemoryHotkeyFacility>();
    std::shared_ptr<MemoryLoginItems> loginItems = std::make_shared<MemoryLoginItems>();
    std::shared_ptr<MemoryEventMonitors> eventMonitors = std::make_shared<MemoryEventMonitors>();
    std::shared_ptr<MemoryBundle> bundle = std::make_shared<MemoryBundle>(
        QVariantMap{{QStringLiteral("CFBundleIdentifier"), ownBundleIdentifier},
                    {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0.0")}});

    // The editor (Start::editor).
    AXUIElement application;
    AXUIElement window;
    AXUIElement field;
};
