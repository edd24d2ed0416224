#pragma once

#include <QLoggingCategory>

// Diagnostic lines that carry what the user wrote or who they are: note text, titles, places, category
// names, search words, account fields, sign-in codes and addresses that may hold a login. A desktop
// session keeps standard error in its logs, so these lines are off unless a developer turns them on:
//     QT_LOGGING_RULES="orvalen.diary.info=true" orvalen
// Warnings and errors never go through this category; they name ids, counts and causes instead.
Q_DECLARE_LOGGING_CATEGORY(lcDiary)
