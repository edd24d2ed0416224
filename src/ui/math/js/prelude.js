// Joined in front of the typesetter's ES5 builds. The script engine of the preview has no
// `globalThis` and no timers; the typesetter's loader reads its settings from `MathJax`.
var globalThis = new Function("return this")();
if (typeof globalThis.setTimeout !== "function") {
    globalThis.setTimeout = function (callback) {
        Promise.resolve().then(function () { callback(); });
        return 0;
    };
    globalThis.clearTimeout = function () {};
}
globalThis.MathJax = {
    loader: { load: [], ready: function () {}, failed: function (error) { throw error; } }
};
