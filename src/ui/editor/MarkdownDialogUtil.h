#pragma once

#include "model/Emoji.h"
#include "model/Weather.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The note attribute dialogs. Each opens window-modal without blocking and reports its answer
// once through `done` (none when dismissed); the returned dialog deletes itself when closed.
class MarkdownDialogUtil final
{
public:
    static QDialog *showWeatherDialog(QWidget *parent, std::function<void(std::optional<WeatherInfo>)> done);
    static QDialog *showEmojiDialog(QWidget *parent, std::function<void(std::optional<EmojiInfo>)> done);
    // Offers `recent` places (when they arrive) as buttons under the field and as completions.
    static QDialog *showAddressDialog(QWidget *parent, const QString &location,
                                      std::function<void(std::optional<QString>)> done,
                                      QFuture<QStringList> recent = {});
    // The chosen moment: the tapped day (`current`'s when none was tapped) at the time of day set
    // (`current`'s when it was not changed); none when neither changed or the dialog was cancelled.
    static QDialog *showCalenderDialog(QWidget *parent, const QDateTime &current,
                                       std::function<void(std::optional<QDateTime>)> done);

    // A heading, a thin rule and a grid of 3 icon cells, each with its name under it when `names`
    // has one; `onTap` gets the cell's index.
    static QWidget *buildGridViewContainer(const QString &heading, const QStringList &icons,
                                           std::function<void(int)> onTap, QWidget *parent = nullptr,
                                           const QStringList &names = {});

    // ":/assets/images/…" for an asset path "assets/images/…".
    static QString resourcePath(const QString &assetPath);
};
