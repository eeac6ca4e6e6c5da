// Shader names as the editor shows them and as a user types them back.
#ifndef LACQUER_SHADERNAMES_H
#define LACQUER_SHADERNAMES_H

#include <string>

class DShader;
class DShaderRender;

// The name a shader is shown by: its group's name without the folder the loader puts in front
// ("body" for "models/body").
std::string ShaderShownName(const DShader *shader);

// The queue's shader a user means by `name`: its full name ("models/body"), or the name shown
// ("body") or its group's ("shader_body") when no other shader of the queue is shown by it.
// Null when there is none; `why` then says so and lists the names the queue takes.
DShader *FindShaderNamed(const DShaderRender *queue, const std::string &name, std::string &why);

#endif
