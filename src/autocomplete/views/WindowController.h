#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

class NonActivatingFloatingPanel;

// Owns one overlay panel for the life of the process and puts it at a point of the screen.
class WindowController : public QObject
{
    Q_OBJECT

public:
    explicit WindowController(std::unique_ptr<NonActivatingFloatingPanel> window, QObject* parent = nullptr);
    ~WindowController() override;

    NonActivatingFloatingPanel* window() const { return m_window.get(); }

    // Places the window at location (top-left screen coordinates, the caret's) so that it stays wholly on
    // the screen and clear of the caret's line left of the caret (lineHeight: from location down to the
    // bottom of that line, when known), and orders it front (an overlay never takes the keyboard, so
    // activate changes nothing more); then finds this process's window whose "AXIdentifier" is the panel
    // identifier's and sets its "AXPosition" to where the window was placed. Any Accessibility failure
    // ends it silently.
    void showPanel(bool activate,
                   const QString& identifier,
                   const QPointF& location,
                   std::optional<double> lineHeight = std::nullopt);

private:
    std::unique_ptr<NonActivatingFloatingPanel> m_window;
};
