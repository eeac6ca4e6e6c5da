/*
 * Turns shader names into the short form shown to users, and typed names back into shaders. A
 * lookup tries the full name first, then compares the short form of each shader in the queue and
 * accepts it only when exactly one fits; otherwise it builds a message listing the choices.
 */
#include "shadernames.h"

#include "render/shader.h"
#include "render/shaderrender.h"

#include <vector>

std::string ShaderShownName(const DShader *shader)
{
    const std::string name = shader && shader->GetName() ? shader->GetName() : "";
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

DShader *FindShaderNamed(const DShaderRender *queue, const std::string &name, std::string &why)
{
    // A null queue counts as empty, so the loops below never touch it.
    const int count = queue ? queue->GetShaderCount() : 0;
    if (DShader *exact = queue ? queue->FindShader(name.c_str()) : nullptr)
        return exact;
    // The group's own name says the same as the name shown.
    const std::string shown = name.compare(0, 7, "shader_") == 0 ? name.substr(7) : name;
    std::vector<DShader *> matches;
    for (int i = 0; i < count; i++)
        if (queue->GetShader(i) && ShaderShownName(queue->GetShader(i)) == shown)
            matches.push_back(queue->GetShader(i));
    // With "models/body" and "parts/body" in the queue, "body" gives two matches and is refused;
    // "models/body" was already returned as exact.
    if (matches.size() == 1)
        return matches[0];

    // The names to choose from: the shown one, or the full one where several shaders share it.
    std::string names;
    for (int i = 0; i < count; i++) {
        const DShader *s = queue->GetShader(i);
        if (!s)
            continue;
        const std::string own = ShaderShownName(s);
        // The shader counts itself, so 1 means its shown name is unique.
        int sharing = 0;
        for (int k = 0; k < count; k++)
            sharing += queue->GetShader(k) && ShaderShownName(queue->GetShader(k)) == own ? 1 : 0;
        names += (names.empty() ? "" : ", ") + (sharing > 1 ? std::string(s->GetName()) : own);
    }
    if (matches.empty())
        why = "no shader '" + name + "' in the model";
    else
        why = "'" + name + "' names " + std::to_string(matches.size()) + " shaders; give the full name";
    why += names.empty() ? " (it has none)" : "; its shaders: " + names;
    return nullptr;
}
