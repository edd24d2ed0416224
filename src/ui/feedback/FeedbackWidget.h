#pragma once

#include <QWidget>

class QNetworkAccessManager;

class QLineEdit;
class QPushButton;

// The feedback page: the maker's contact channels and a form (contact, subject, content) that
// sends a piece of feedback to the service.
class FeedbackWidget final : public QWidget
{
    Q_OBJECT
public:
    // Sends through `network`, which outlives the page.
    explicit FeedbackWidget(QNetworkAccessManager &network, QWidget *parent = nullptr);

    QLineEdit *contactEdit() const { return m_contact; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QLineEdit *contentEdit() const { return m_content; }
    QPushButton *sendButton() const { return m_send; }
    // The values shown on the contact cards, in order.
    QStringList contactValues() const;

    // Sends the three fields; each press sends one request and each answer shows its own bar.
    void send();

Q_SIGNALS:
    // A request of send() has been answered or has failed, and its bar (if any) is shown.
    void answered();

private:
    QNetworkAccessManager &m_network;
    QWidget *contactCard(const QString &label, const QString &value, const QString &icon);

    QLineEdit *m_contact;
    QLineEdit *m_subject;
    QLineEdit *m_content;
    QPushButton *m_send;
    QStringList m_contactValues;
};
