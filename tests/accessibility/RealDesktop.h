#pragma once

#include "platform/AXTypes.h"
#include "support/DesktopApplications.h"

#include <QString>
#include <QVariantHash>
#include <functional>
#include <optional>

// The product's Linux backends on the headless desktop, and the user's applications started on it.
// Backends are made when install() is called: an application launched before that was in front before
// any focus event could be seen; one launched after it is found through its focus events.
class RealDesktop
{
public:
    // Makes fresh Linux backends (AT-SPI, workspace, clipboard, XTest scripts) and installs them.
    static void install();
    // Installs none: the backends made before are gone.
    static void uninstall();

    DesktopApplications& applications() { return m_applications; }

    // The process owning the active window, as X tells it; 0 when none.
    static qint32 activePid();
    // The X window's own name of the process's front window.
    static std::optional<QString> windowName(qint32 pid);
    static QString stringAttribute(const AXUIElement& element, const QString& attribute);

    // Waits until the process is in front with a focused element whose value satisfies the condition;
    // null when that did not come within the time.
    static AXUIElement waitForField(qint32 pid, const std::function<bool(const QString&)>& value, int timeoutMs);
    // Why a caret report does not lie inside the field past its left edge; empty when it does.
    static QString caretOutside(const QVariantHash& report, const AXUIElement& field);
    // Pastes the text into the frontmost application through the product's insert path; false when it
    // did not finish within the time.
    [[nodiscard]] static bool insert(const QString& text, int timeoutMs);

private:
    DesktopApplications m_applications;
};
