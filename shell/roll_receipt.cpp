/*
 * Joins the long pages of the drawn PDF into a single page. Poppler measures how far down each
 * page is drawn on, rollCut() turns those sizes into slices, and cairo draws each page again,
 * clipped and shifted to its place. All pages are measured before anything is written, since the
 * new page's height depends on them all.
 */
#include "shell/roll_receipt.h"

#include "shell/core/gref.h"

#include <cairo-pdf.h>
#include <poppler.h>

#include <memory>
#include <vector>

namespace shell {

namespace {

using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, GFree<cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, GFree<cairo_destroy>>;

std::string cairoError(cairo_status_t status)
{
    return std::string("cairo: ") + cairo_status_to_string(status);
}

} // namespace

std::variant<RollReceipt, std::string> cutRollReceipt(const std::string& drawnPdf, const std::string& receiptPdf, const Paper& roll)
{
    // Serves both calls below: a failure returns at once, so the second call still finds it null,
    // as GLib requires.
    GError* raw = nullptr;
    GCharPtr uri(g_filename_to_uri(drawnPdf.c_str(), nullptr, &raw));
    if (!uri) {
        GErrorPtr error(raw);
        return std::string(error->message);
    }
    auto document = GRef<PopplerDocument>::adopt(poppler_document_new_from_file(uri.get(), nullptr, &raw));
    if (!document) {
        GErrorPtr error(raw);
        return std::string(error->message);
    }
    // Filled in step with drawn, so that one index stands for the page, its sizes and its slice.
    std::vector<GRef<PopplerPage>> pages;
    std::vector<DrawnPage> drawn;
    for (int i = 0; i < poppler_document_get_n_pages(document.get()); ++i) {
        auto page = GRef<PopplerPage>::adopt(poppler_document_get_page(document.get(), i));
        if (!page)
            return std::string("a page of the drawn receipt cannot be read");
        DrawnPage sizes;
        double width = 0;
        poppler_page_get_size(page.get(), &width, &sizes.heightPt);
        // Everything drawn counts: text, lines, pictures (a logo, a bar code), the page's own box.
        PopplerRectangle box {};
        // False for a page with nothing on it, which then keeps the default content bottom.
        if (poppler_page_get_bounding_box(page.get(), &box))
            sizes.contentBottomPt = box.y2;
        drawn.push_back(sizes);
        pages.push_back(std::move(page));
    }
    if (pages.empty())
        return std::string("the drawn receipt has no page");

    const RollCut cut = rollCut(roll, drawn);
    // Cairo never returns null here; a file that cannot be written shows in the surface's status.
    CairoSurfacePtr surface(cairo_pdf_surface_create(receiptPdf.c_str(), cut.widthPt, cut.heightPt));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return cairoError(cairo_surface_status(surface.get()));
    CairoPtr cr(cairo_create(surface.get()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const RollCut::Slice& slice = cut.slices[i];
        cairo_save(cr.get());
        // In the receipt's coordinates, as the shift comes after the clip. With offset 700, clip
        // top 20 and clip bottom 500 it covers 720 to 1200, and the page's own 20 lands on 720.
        cairo_rectangle(cr.get(), 0, slice.offsetPt + slice.clipTopPt, cut.widthPt, slice.clipBottomPt - slice.clipTopPt);
        cairo_clip(cr.get());
        cairo_translate(cr.get(), 0, slice.offsetPt);
        poppler_page_render_for_printing(pages[i].get(), cr.get());
        // Lifts the clip and the shift; clips only ever shrink, so the next slice would otherwise
        // be lost.
        cairo_restore(cr.get());
    }
    cairo_show_page(cr.get());
    cr.reset();
    // Writes the rest of the PDF, so a full disk may show only in the status read after it.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return cairoError(cairo_surface_status(surface.get()));
    return RollReceipt { cut.widthPt, cut.heightPt };
}

} // namespace shell
