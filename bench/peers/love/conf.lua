-- The LÖVE peer: a window like ours (1366 x 768, no vsync), nothing it does not draw with.
function love.conf(t)
  t.window.title = "peer"
  t.window.width = 1366
  t.window.height = 768
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.touch = false
  t.modules.video = false
end
