/*
 * Cuts a long path into pieces for stroking. Steps are copied into a buffer; once it holds
 * maxSteps, a move starts a new piece, or the next long enough straight line is cut at its middle.
 * The line's first half, plus overlap, ends the current piece, and its second half opens the next
 * one. A split subpath's close becomes explicit lines.
 */
#include "kit/raster/StrokePieces.hpp"

#include <cmath>

namespace nme {

void strokePieces(const PathView& path, size_t maxSteps, double minSplitLength, double overlap,
                  const std::function<void(const PathView&)>& piece) {
    // Short paths go to `piece` unchanged, without copying.
    if (path.size() <= maxSteps) return piece(path);
    PathData current;
    double penX = 0, penY = 0;
    // The subpath's start, where its first step goes, and whether it lies in an earlier piece.
    double startX = 0, startY = 0, firstX = 0, firstY = 0;
    bool haveFirst = false, startLeft = false;
    auto flush = [&] {
        if (current.hasSegments()) piece(current);
        current.clear();
    };
    path.forEach([&](PathData::Step s, const double* p) {
        if (s == PathData::Move) {
            if (current.size() >= maxSteps) flush();
            current.add(s, p);
            penX = startX = p[0], penY = startY = p[1];
            haveFirst = startLeft = false;
            return;
        }
        if (s == PathData::Close) {
            // Once a subpath's start lies in an earlier piece, a close cannot reach it. Lines back
            // to the start and on to the first step's point draw the closing edge and the join
            // instead.
            if (!startLeft) {
                current.close();
            } else {
                current.lineTo(startX, startY);
                if (haveFirst) current.lineTo(firstX, firstY);
            }
            penX = startX, penY = startY;
            haveFirst = startLeft = false;
            return;
        }
        // The end point is the step's last pair: p[0..1] for a line, p[4..5] for a cubic.
        const double endX = p[2 * PathData::pointsOf(s) - 2], endY = p[2 * PathData::pointsOf(s) - 1];
        const double length = std::hypot(endX - penX, endY - penY);
        // Only a line can be cut, and only one at least minSplitLength + 2 * overlap long: with 10
        // and 1, lines of 12 or more.
        const bool longLine = s == PathData::Line && length >= minSplitLength + 2 * overlap;
        const double midX = (penX + endX) / 2, midY = (penY + endY) / 2;
        if (!haveFirst) {
            // The join at a closed start needs the first step; its middle is far enough.
            firstX = s == PathData::Line ? midX : endX, firstY = s == PathData::Line ? midY : endY;
            haveFirst = true;
        }
        if (current.size() >= maxSteps && longLine) {
            // The cut is shifted by overlap along the line each way, so both pieces cover 2 *
            // overlap of it around the middle.
            const double ox = (endX - penX) / length * overlap, oy = (endY - penY) / length * overlap;
            current.lineTo(midX + ox, midY + oy);
            flush();
            current.moveTo(midX - ox, midY - oy);
            startLeft = true;
        }
        current.add(s, p);
        penX = endX, penY = endY;
    });
    // Sends what remains; a buffer holding only moves or closes is dropped.
    flush();
}

}  // namespace nme
