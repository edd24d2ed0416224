#pragma once

class AppContext;
class AppImage;
class MathRenderer;
class NoteTrash;
class NoteWeatherFill;
class SyncRunner;

// What the window's pages share, made by `main` and handed down through the pages' constructors:
// the application context (store, boxes, network) and the window's own services. It only refers;
// `main` owns every part and outlives the window.
struct UiContext
{
    AppContext &app;
    // Trash moves and purges, announced to every open list.
    NoteTrash &trash;
    // The picture loader of every view.
    AppImage &images;
    // The weather of notes created in this run.
    NoteWeatherFill &weather;
    // The formula typesetter of every preview.
    MathRenderer &math;
    // The window's sync of the diary, made by the window (whose life its automatic mode spans); none
    // outside a window, where the cloud page's sync card makes its own.
    SyncRunner *sync = nullptr;
};
