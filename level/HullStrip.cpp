/*
 * Turns a vertex strip into triangles, one vertex per add(), which returns true when it has just
 * filled triangle.
 */
#include "level/HullStrip.h"

bool HullStrip::add(const Vec3& v) {
    bool made = false;
    // A repeated vertex restarts the strip, so the next triangle needs two more.
    if (v.x == m_last.x && v.y == m_last.y && v.z == m_last.z) {
        m_slot[0] = v;
        m_slots = 1;
    } else {
        m_slot[m_slots] = v;
        if (m_slots == 2) {
            triangle[0] = m_slot[0];
            triangle[1] = m_winding ? m_slot[1] : m_slot[2];
            triangle[2] = m_winding ? m_slot[2] : m_slot[1];
            m_slot[0] = m_slot[1];
            m_slot[1] = m_slot[2];
            m_last = m_slot[2];
            made = true;
        } else {
            m_last = v;
            ++m_slots;
        }
    }
    // Repeats count as well, so the winding follows the position in the whole strip.
    if (++m_counted >= 3)
        m_winding = !m_winding;
    return made;
}
