#pragma once

#include "cloud/CloudInfo.h"

#include <QWidget>

class AppContext;

class LocalManager;
class AppContext;
class SyncRunner;
class WebdavManager;

// One cell of the cloud page: chooses the card for its CloudInfo and gives it its manager.
class CloudItemRouteWidget final : public QWidget
{
    Q_OBJECT
public:
    // The sync card drives `sync` when given, else a runner of its own.
    CloudItemRouteWidget(AppContext &ctx, const CloudInfo &info, QWidget *parent = nullptr, SyncRunner *sync = nullptr);

    const CloudInfo &info() const { return m_info; }
    // The card shown, or null for an unknown type.
    QWidget *card() const { return m_card; }
    LocalManager *localManager() const { return m_manager; }
    // The WebDAV card's manager, or null for another card.
    WebdavManager *webdavManager() const { return m_webdavManager; }
    // The sync card's runner, or null for another card.
    SyncRunner *syncRunner() const { return m_syncRunner; }

private:
    CloudInfo m_info;
    LocalManager *m_manager;
    WebdavManager *m_webdavManager = nullptr;
    SyncRunner *m_syncRunner = nullptr;
    QWidget *m_card = nullptr;
};
