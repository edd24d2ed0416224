#pragma once

#include "model/FunctionInfo.h"

#include <QList>
#include <QWidget>

class LogoWidget;

// The about view: the introduction, the core team and the users we thank, in three cards.
// Nothing on it reacts to taps.
class AboutWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWidget(QWidget *parent = nullptr);

    // The developers: display name and portrait.
    static const QList<FunctionInfo<QString, QString>> &developers();
    // Design, art and operations: role icon, role, portrait and display name.
    static const QList<FunctionInfo3> &roles();
    // The handles of the thanked users, without their "@".
    static const QStringList &thanks();
    // The introduction, one text a line.
    static const QStringList &introduction();

    // The three cards, top to bottom.
    QList<QWidget *> cards() const { return m_cards; }

private:
    QWidget *introCard();
    QWidget *teamCard();
    QWidget *thanksCard();
    QWidget *card(int minimumHeight);

    QList<QWidget *> m_cards;
};
