// What both info-tree fuzz targets do with a tree: every entry's path looked up through every
// getter, groups visited to a few levels.
#ifndef FUZZ_INFO_VISIT_H
#define FUZZ_INFO_VISIT_H

#include "vireo/info.h"

#include <cstdlib>
#include <string>
#include <vector>

inline void Visit(QInfo &info, const char *start, int depth)
{
    QInfoIterator it(&info, start);
    QString path, s;
    std::vector<std::string> groups;
    for (int n = 0; it.Next(path) && n < 200; n++) {
        const char *p = path.GetText();
        info.GetString(p, s, "d");
        static volatile float sink;
        sink = sink + (float)info.GetInt(p, 1) + info.GetFloat(p, 2.0f);
        float v[5];
        info.GetFloats(p, 5, v);
        // Names may hold dots and repeat, so a built path can lead elsewhere or nowhere.
        QInfoNode *node = info.FindNode(p);
        if (node && node->kind == INFO_GROUP && depth < 3)
            groups.push_back(p);
        // Every entry read lies inside the text.
        if (node && node->line > 0 && node->nameStart > node->nameEnd)
            abort();
    }
    for (const std::string &g : groups)
        Visit(info, g.c_str(), depth + 1);
}

#endif
