#pragma once

#include "cloud/CloudInfo.h"

#include <QFrame>

class BaseCloudManager;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The look shared by the cloud page's cards: white with rounded corners and a slight shadow,
// the icon, the title and the description; the card's actions go into actionLayout().
class CloudCardWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CloudCardWidget(const CloudInfo &info, QWidget *parent = nullptr);

    const CloudInfo &info() const { return m_info; }

    // The running job's progress (0 to 1000) and its status line; null until addProgressRow().
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *statusLabel() const { return m_status; }

protected:
    QVBoxLayout *actionLayout() const { return m_actions; }
    // Adds a status line over a thin progress bar below the actions, hidden (keeping its room)
    // until showProgress(true). Returns the bar's row, for controls beside the bar.
    QHBoxLayout *addProgressRow();
    // Shows the row with `text`, or hides it and empties the bar.
    void showProgress(bool running, const QString &text = {});
    // Shows every outcome `manager` reports the one way the page has: a bar over the card.
    void showReportsOf(BaseCloudManager *manager);

private:
    CloudInfo m_info;
    QVBoxLayout *m_actions;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
};
