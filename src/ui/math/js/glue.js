// Joined after the typesetter's ES5 builds: one document that turns TeX into SVG text.
var MJ = globalThis.MathJax._;
var adaptor = MJ.adaptors.liteAdaptor.liteAdaptor();
MJ.handlers.html_ts.RegisterHTMLHandler(adaptor);
// Every TeX package except the two that load more code at run time, and the two that typeset a
// mistake instead of reporting it (the preview shows the source of a bad formula with the message).
var packages = MJ.input.tex.AllPackages.AllPackages.filter(function (name) {
    return ["require", "autoload", "noerrors", "noundefined"].indexOf(name) < 0;
});
var texInput = new MJ.input.tex_ts.TeX({
    packages: packages,
    formatError: function (jax, error) { throw error; }
});
var svgOutput = new MJ.output.svg_ts.SVG({ font: new MJ.output.svg.fonts.tex_ts.TeXFont(), fontCache: "none" });
var mathDocument = MJ.mathjax.mathjax.document("", { InputJax: texInput, OutputJax: svgOutput });

function convert(tex, display) {
    var node = mathDocument.convert(tex, { display: display, em: 16, ex: 8, containerWidth: 1280 });
    return adaptor.innerHTML(node);
}

// {svg, error}: the SVG text of `tex`, or the parser's message when it does not parse.
export function tex2svg(tex, display) {
    try {
        try {
            return { svg: convert(tex, !!display), error: "" };
        } catch (first) {
            // The engine may throw a TypeError on the first assignment to an inherited setter;
            // the same call succeeds the second time.
            if (!(first instanceof TypeError))
                throw first;
            return { svg: convert(tex, !!display), error: "" };
        }
    } catch (error) {
        return { svg: "", error: String(error && error.message ? error.message : error) };
    }
}
