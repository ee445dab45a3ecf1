-- The LÖVE peer of BM_DrawLevelFrameWindow: draws the draw calls bench_window wrote
-- for our mid-play frame (the same pictures from our assets, the same vertices,
-- colours and blending: opaque pictures at full opacity replace, the rest blend), one
-- mesh a draw call, text through LÖVE's own fonts at our labels' sizes. Frames back to
-- back: love.run is replaced by a loop without the default's 1 ms sleep.
--
--   love bench/peers/love DRAWS FRAMES     prints "frame_ms_median X" and "triangles N"

local function readFile(path)
  local f = assert(io.open(path, "rb"))
  local bytes = f:read("*a")
  f:close()
  return love.filesystem.newFileData(bytes, path:match("[^/]+$"))
end

local function split(line)
  local parts = {}
  for part in (line .. "\t"):gmatch("([^\t]*)\t") do parts[#parts + 1] = part end
  return parts
end

local function numbers(line)
  local out = {}
  for n in line:gmatch("%S+") do out[#out + 1] = tonumber(n) end
  return out
end

local draws, triangles = {}, 0

local function load(path)
  local images, fonts = {}, {}
  local lines = {}
  for line in io.lines(path) do lines[#lines + 1] = line end
  for i = 1, #lines - 2, 3 do
    local head, v, x = split(lines[i]), numbers(lines[i + 1]), numbers(lines[i + 2])
    local vertices = {}
    for k = 0, v[1] - 1 do
      local b = 1 + k * 8
      vertices[#vertices + 1] = {v[b + 1], v[b + 2], v[b + 7], v[b + 8],
                                 v[b + 3] / 255, v[b + 4] / 255, v[b + 5] / 255, v[b + 6] / 255}
    end
    local map = {}
    for k = 2, x[1] + 1 do map[#map + 1] = x[k] + 1 end
    triangles = triangles + #map / 3
    local d = {kind = head[1]}
    if head[1] == "text" then
      local key = head[2] .. "@" .. head[3]
      if not fonts[key] then
        fonts[key] = love.graphics.newFont(love.font.newRasterizer(readFile(head[2]), tonumber(head[3])))
      end
      local minX, minY, maxX, maxY = math.huge, math.huge, -math.huge, -math.huge
      for _, p in ipairs(vertices) do
        minX, minY = math.min(minX, p[1]), math.min(minY, p[2])
        maxX, maxY = math.max(maxX, p[1]), math.max(maxY, p[2])
      end
      d.text = love.graphics.newText(fonts[key], (head[4]:gsub("\\n", "\n")))
      d.x, d.y = minX, minY
      d.sx, d.sy = (maxX - minX) / d.text:getWidth(), (maxY - minY) / d.text:getHeight()
      d.colour = {vertices[1][5], vertices[1][6], vertices[1][7], vertices[1][8]}
    else
      d.mesh = love.graphics.newMesh(vertices, "triangles", "static")
      d.mesh:setVertexMap(map)
      local opaque = false
      if head[1] == "picture" then
        if not images[head[2]] then images[head[2]] = love.graphics.newImage(love.image.newImageData(readFile(head[2]))) end
        d.mesh:setTexture(images[head[2]])
        opaque = head[3] == "1"
        for _, p in ipairs(vertices) do opaque = opaque and p[8] == 1 end
      end
      d.blend = opaque and "replace" or "alpha"
    end
    draws[#draws + 1] = d
  end
end

local function drawFrame()
  love.graphics.clear(0, 0, 0, 1)
  for _, d in ipairs(draws) do
    if d.text then
      love.graphics.setBlendMode("alpha")
      love.graphics.setColor(d.colour)
      love.graphics.draw(d.text, d.x, d.y, 0, d.sx, d.sy)
      love.graphics.setColor(1, 1, 1, 1)
    else
      love.graphics.setBlendMode(d.blend, d.blend == "replace" and "premultiplied" or "alphamultiply")
      love.graphics.draw(d.mesh)
    end
  end
  love.graphics.present()
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  load(args[1])
  local frames = tonumber(args[2]) or 300
  local ms, n = {}, 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    local start = love.timer.getTime()
    drawFrame()
    n = n + 1
    if n > 30 then ms[#ms + 1] = (love.timer.getTime() - start) * 1000 end
    if #ms == frames then
      table.sort(ms)
      print(string.format("frame_ms_median %.4f", ms[math.floor(#ms / 2) + 1]))
      print(string.format("triangles %d", triangles))
      return 0
    end
  end
end
