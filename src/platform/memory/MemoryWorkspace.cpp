#include "MemoryWorkspace.h"

#include <QColor>

namespace {

QString resourceKey(const QString& bundlePath, const QString& name)
{
    return bundlePath + QLatin1Char('\n') + name;
}

} // namespace

void MemoryWorkspace::activate(const std::optional<RunningApplication>& application)
{
    m_frontmost = application;
    if (application)
        Q_EMIT didActivateApplication(*application);
}

void MemoryWorkspace::setFrontmostApplication(const std::optional<RunningApplication>& application)
{
    m_frontmost = application;
}

void MemoryWorkspace::setApplicationPath(const QString& bundleIdentifier, const QString& path)
{
    m_applicationPaths.insert(bundleIdentifier, path);
    m_files.insert(path);
}

void MemoryWorkspace::addFile(const QString& path)
{
    m_files.insert(path);
}

void MemoryWorkspace::removeFile(const QString& path)
{
    m_files.remove(path);
}

void MemoryWorkspace::setImageResource(const QString& bundlePath, const QString& name, const QString& resourcePath)
{
    m_imageResources.insert(resourceKey(bundlePath, name), resourcePath);
    m_files.insert(resourcePath);
}

void MemoryWorkspace::setImageFile(const QString& path, const QImage& image)
{
    m_imageFiles.insert(path, image);
    m_files.insert(path);
}

void MemoryWorkspace::setFileIcon(const QString& path, const QImage& icon)
{
    m_fileIcons.insert(path, icon);
}

QImage MemoryWorkspace::genericIcon()
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(128, 128, 128));
    return icon;
}

std::optional<RunningApplication> MemoryWorkspace::frontmostApplication() const
{
    return m_frontmost;
}

std::optional<QString> MemoryWorkspace::urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const
{
    ++m_applicationLookups;
    const auto it = m_applicationPaths.constFind(bundleIdentifier);
    return it == m_applicationPaths.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

bool MemoryWorkspace::fileExistsAtPath(const QString& path) const
{
    ++m_fileChecks;
    return m_files.contains(path);
}

std::optional<QString> MemoryWorkspace::pathForImageResource(const QString& bundlePath, const QString& name) const
{
    ++m_resourceLookups;
    if (!m_files.contains(bundlePath))
        return std::nullopt;
    const auto it = m_imageResources.constFind(resourceKey(bundlePath, name));
    return it == m_imageResources.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QImage MemoryWorkspace::imageWithContentsOfFile(const QString& path) const
{
    ++m_imageLoads;
    return m_imageFiles.value(path);
}

QImage MemoryWorkspace::iconForFile(const QString& path) const
{
    ++m_iconRequests;
    const auto it = m_fileIcons.constFind(path);
    return it == m_fileIcons.constEnd() ? genericIcon() : *it;
}

void MemoryWorkspace::returnFocusToFrontmostApplication(std::function<void(bool confirmed)> done)
{
    ++m_focusReturns;
    if (m_focusReturnUnanswered) {
        m_unansweredFocusReturns.push_back(std::move(done));
        return;
    }
    QMetaObject::invokeMethod(
        this, [done = std::move(done), confirmed = !m_focusReturnRefused] { done(confirmed); }, Qt::QueuedConnection);
}

std::optional<QString> MemoryWorkspace::highlightedTextOf(quint64 window)
{
    const QMutexLocker lock(&m_mutex);
    const auto text = m_highlighted.constFind(window);
    return text == m_highlighted.constEnd() ? std::nullopt : std::optional(*text);
}

void MemoryWorkspace::setHighlightedText(quint64 window, const std::optional<QString>& text)
{
    const QMutexLocker lock(&m_mutex);
    if (text)
        m_highlighted.insert(window, *text);
    else
        m_highlighted.remove(window);
}

void MemoryWorkspace::lendKeyboardTo(quint64 window, std::function<void(bool confirmed)> done)
{
    ++m_keyboardLoans;
    if (!m_keyboardLoanRefused) {
        const QMutexLocker lock(&m_mutex);
        m_lentTo = window;
    }
    QMetaObject::invokeMethod(
        this, [done = std::move(done), lent = !m_keyboardLoanRefused] { done(lent); }, Qt::QueuedConnection);
}

void MemoryWorkspace::takeKeyboardBack(std::function<void(bool confirmed)> done)
{
    ++m_keyboardTakeBacks;
    {
        const QMutexLocker lock(&m_mutex);
        m_lentTo = 0;
    }
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
            Q_EMIT keyboardLoanEnded(true);
            done(true);
        },
        Qt::QueuedConnection);
}

bool MemoryWorkspace::isKeyboardLent() const
{
    return keyboardLentTo() != 0;
}

quint64 MemoryWorkspace::keyboardLentTo() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lentTo;
}

bool MemoryWorkspace::openURL(const QUrl& url)
{
    m_openedURLs.append(url);
    return url.isValid();
}
