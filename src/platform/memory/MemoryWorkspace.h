#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <functional>
#include <vector>

// The running applications, application files and icons of a test's desktop. Every lookup is counted,
// so a test can show that a cached answer asked nobody.
class MemoryWorkspace : public Workspace
{
    Q_OBJECT

public:
    using Workspace::Workspace;

    // Makes the application frontmost (none: no application is) and announces the activation.
    void activate(const std::optional<RunningApplication>& application);
    // Changes the frontmost application without an announcement.
    void setFrontmostApplication(const std::optional<RunningApplication>& application);

    // The application file for a bundle identifier; the file then exists unless removeFile says otherwise.
    void setApplicationPath(const QString& bundleIdentifier, const QString& path);
    void addFile(const QString& path);
    void removeFile(const QString& path);
    // The application bundle at bundlePath has an image resource "name" stored in the file resourcePath.
    void setImageResource(const QString& bundlePath, const QString& name, const QString& resourcePath);
    // The image in a file; a file without an image cannot be loaded.
    void setImageFile(const QString& path, const QImage& image);
    // The icon the workspace draws for a file; other files get the generic icon.
    void setFileIcon(const QString& path, const QImage& icon);
    static QImage genericIcon();

    int iconRequests() const { return m_iconRequests; }
    int lookups() const
    {
        return m_applicationLookups + m_fileChecks + m_resourceLookups + m_imageLoads + m_iconRequests;
    }

    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<QRect> frontmostWindowFrame() const override { return m_frontmostWindowFrame; }
    void setFrontmostWindowFrame(const std::optional<QRect>& frame) { m_frontmostWindowFrame = frame; }
    std::optional<QString> urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const override;
    bool fileExistsAtPath(const QString& path) const override;
    std::optional<QString> pathForImageResource(const QString& bundlePath, const QString& name) const override;
    QImage imageWithContentsOfFile(const QString& path) const override;
    QImage iconForFile(const QString& path) const override;
    bool openURL(const QUrl& url) override;
    // Every URL handed to openURL, in order.
    QList<QUrl> openedURLs() const { return m_openedURLs; }
    // Confirms at once (queued), as the frontmost application always holds the keyboard here, unless
    // setFocusReturnRefused says otherwise, or setFocusReturnUnanswered keeps every answer back.
    void returnFocusToFrontmostApplication(std::function<void(bool confirmed)> done) override;
    void setFocusReturnRefused(bool refused) { m_focusReturnRefused = refused; }
    void setFocusReturnUnanswered(bool unanswered) { m_focusReturnUnanswered = unanswered; }
    int focusReturns() const { return m_focusReturns; }
    // The frontmost application's window (0: windows are not told apart, as before any is set), the text
    // its application holds highlighted, and whether it is a terminal.
    quint64 frontmostWindow() const override { return m_frontmostWindow; }
    void setFrontmostWindow(quint64 window) { m_frontmostWindow = window; }
    bool isTerminalWindow(quint64 window) const override { return m_terminals.contains(window); }
    void setTerminalWindow(quint64 window) { m_terminals.insert(window); }
    std::optional<QString> highlightedTextOf(quint64 window) override;
    void setHighlightedText(quint64 window, const std::optional<QString>& text);
    // Lends at once (queued) unless setKeyboardLoanRefused; the loans and take-backs are counted, and the
    // window a loan went to is the one the keyboard is lent to until it is taken back.
    void lendKeyboardTo(quint64 window, std::function<void(bool confirmed)> done) override;
    void takeKeyboardBack(std::function<void(bool confirmed)> done) override;
    bool isKeyboardLent() const override;
    void setKeyboardLoanRefused(bool refused) { m_keyboardLoanRefused = refused; }
    quint64 keyboardLentTo() const;
    int keyboardLoans() const { return m_keyboardLoans; }
    int keyboardTakeBacks() const { return m_keyboardTakeBacks; }
    bool isCompositing() const override { return m_compositing; }
    std::optional<QColor> trayForegroundColor() const override { return m_trayForeground; }
    void setTrayForegroundColor(const std::optional<QColor>& color) { m_trayForeground = color; }
    void setCompositing(bool compositing) { m_compositing = compositing; }

private:
    std::optional<RunningApplication> m_frontmost;
    std::optional<QRect> m_frontmostWindowFrame;
    QHash<QString, QString> m_applicationPaths;
    QSet<QString> m_files;
    QHash<QString, QString> m_imageResources;
    QHash<QString, QImage> m_imageFiles;
    QHash<QString, QImage> m_fileIcons;
    mutable int m_applicationLookups = 0;
    mutable int m_fileChecks = 0;
    mutable int m_resourceLookups = 0;
    mutable int m_imageLoads = 0;
    mutable int m_iconRequests = 0;
    bool m_compositing = false;
    std::optional<QColor> m_trayForeground;
    QList<QUrl> m_openedURLs;
    bool m_focusReturnRefused = false;
    bool m_focusReturnUnanswered = false;
    std::vector<std::function<void(bool)>> m_unansweredFocusReturns;
    int m_focusReturns = 0;
    quint64 m_frontmostWindow = 0;
    QSet<quint64> m_terminals;
    // Read from the script worker.
    mutable QMutex m_mutex;
    QHash<quint64, QString> m_highlighted;
    quint64 m_lentTo = 0;
    bool m_keyboardLoanRefused = false;
    int m_keyboardLoans = 0;
    int m_keyboardTakeBacks = 0;
};
