# Writes the HUD's gauge faces, needle and extra icons as SVG into assets/ui (the build rasterises
# every SVG there). Run again after changing a dial: python3 assets/ui/hud/make_hud_art.py
import math, json, os
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
def pt(r, th, c=100):
    a = math.radians(th)
    return c + r*math.sin(a), c - r*math.cos(a)
def arc(r, a0, a1, stroke, width, c=100, opacity=1):
    x0,y0 = pt(r,a0,c); x1,y1 = pt(r,a1,c)
    large = 1 if a1-a0 > 180 else 0
    return f'<path d="M{x0:.2f} {y0:.2f} A{r} {r} 0 {large} 1 {x1:.2f} {y1:.2f}" fill="none" stroke="{stroke}" stroke-opacity="{opacity}" stroke-width="{width}" stroke-linecap="butt"/>'
def tick(r0, r1, th, stroke, width):
    x0,y0 = pt(r0,th); x1,y1 = pt(r1,th)
    return f'<line x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" stroke="{stroke}" stroke-width="{width}" stroke-linecap="round"/>'
def label(r, th, text, size, fill='#ffffff', weight='bold'):
    x,y = pt(r,th)
    return f'<text x="{x:.2f}" y="{y+size*0.36:.2f}" font-family="DejaVu Sans" font-size="{size}" font-weight="{weight}" fill="{fill}" text-anchor="middle">{text}</text>'
def face(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
            '<defs><radialGradient id="g" cx="50%" cy="40%" r="60%"><stop offset="0" stop-color="#26364a"/><stop offset="1" stop-color="#0a1018"/></radialGradient></defs>'
            '<circle cx="100" cy="100" r="97" fill="url(#g)" fill-opacity="0.92"/>'
            '<circle cx="100" cy="100" r="96" fill="none" stroke="#9fb3c8" stroke-opacity="0.7" stroke-width="3"/>'
            + body + '</svg>')
# speed: 0..240 km/h over -125..+125 degrees
b = arc(86, -125, 125, '#ffffff', 2.5, opacity=0.8) + arc(84, -125 + 250*200/240, 125, '#ff3b30', 7)
for k in range(0, 241, 10):
    th = -125 + 250*k/240
    b += tick(86, 74 if k % 20 == 0 else 80, th, '#ffffff', 3 if k % 20 == 0 else 1.5)
    if k % 20 == 0: b += label(62, th, str(k), 11)
b += label(30, 180, 'km/h', 10, '#9fb3c8', 'normal')
open(f'{out}/dial_speed.svg','w').write(face(b))
# gear/revs: gears 1..7, 12.85 degrees each, from -40
g = arc(86, -40, -40 + 7*12.85, '#ffffff', 2.5, opacity=0.8)
for n in range(0, 8):
    th = -40 + n*12.85
    g += tick(86, 72, th, '#ffffff', 3)
for n in range(1, 8):
    th = -40 + (n-0.5)*12.85
    g += label(64, th, str(n), 12)
g += arc(84, -40 + 6*12.85, -40 + 7*12.85, '#ff3b30', 7)
g += label(26, 180, 'GEAR', 10, '#9fb3c8', 'normal')
open(f'{out}/dial_gear.svg','w').write(face(g))
# fuel: F at -50 (full), E at +50 (empty)
f = arc(86, -50, 50, '#ffffff', 2.5, opacity=0.8) + arc(84, 40, 50, '#ff3b30', 7)
for k in range(0, 11):
    th = -50 + 10*k
    f += tick(86, 72 if k % 5 == 0 else 79, th, '#ffffff', 3 if k % 5 == 0 else 1.5)
f += label(60, -50, 'F', 16) + label(60, 50, 'E', 16, '#ff6b60') + label(62, 0, '½', 12)
open(f'{out}/dial_fuel.svg','w').write(face(f))
# needle, pointing up from the hub at the centre (the image is centred on the dial)
open(f'{out}/needle.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">'
  '<path d="M64 6 L69 70 L59 70 Z" fill="#ff4a3d"/><path d="M64 6 L64.8 70 L63.2 70 Z" fill="#ffd2cc"/>'
  '<circle cx="64" cy="64" r="9" fill="#1a232e" stroke="#c8d4e0" stroke-width="2.5"/></svg>')
# white plate for pedals and the gear stick
open(f'{out}/pedal_plate.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><rect x="1" y="1" width="62" height="62" rx="14" fill="#101822" fill-opacity="0.66"/><rect x="2" y="2" width="60" height="60" rx="13" fill="none" stroke="#ffffff" stroke-opacity="0.4" stroke-width="2"/></svg>')
# show / hide the HUD
open(f'{out}/eye.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path fill="none" stroke="#ffffff" stroke-width="5" stroke-linejoin="round" d="M4 32 C14 16 50 16 60 32 C50 48 14 48 4 32 Z"/><circle cx="32" cy="32" r="9" fill="#ffffff"/></svg>')
open(f'{out}/eye_off.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path fill="none" stroke="#ffffff" stroke-width="5" stroke-linejoin="round" d="M4 32 C14 16 50 16 60 32 C50 48 14 48 4 32 Z"/><circle cx="32" cy="32" r="9" fill="#ffffff"/><path d="M10 54 L54 10" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/></svg>')
open(f'{out}/clock.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><circle cx="32" cy="32" r="25" fill="none" stroke="#ffffff" stroke-width="5"/><path d="M32 16 V32 L43 39" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/></svg>')
open(f'{out}/reset.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path d="M50 22 A22 22 0 1 0 54 36" fill="none" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/><path d="M54 8 V24 H38 Z" fill="#ffffff"/></svg>')
open(f'{out}/headlamp_high.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path fill="#ffffff" d="M30 12 C14 12 10 22 10 32 C10 42 14 52 30 52 Z"/><path fill="none" stroke="#ffffff" stroke-width="6" stroke-linecap="round" d="M38 14 H60 M38 25 H60 M38 36 H60 M38 47 H60"/><circle cx="20" cy="32" r="4" fill="#101822"/></svg>')
open(f'{out}/headlamp_off.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path fill="none" stroke="#ffffff" stroke-width="4" stroke-linejoin="round" d="M30 12 C14 12 10 22 10 32 C10 42 14 52 30 52 Z"/><path fill="none" stroke="#ffffff" stroke-opacity="0.6" stroke-width="4" stroke-linecap="round" d="M40 24 L56 28 M40 36 L56 40"/></svg>')
open(f'{out}/tilt.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><g transform="rotate(-18 32 32)"><rect x="10" y="22" width="44" height="24" rx="5" fill="none" stroke="#ffffff" stroke-width="4"/><circle cx="48" cy="34" r="2.5" fill="#ffffff"/></g><path d="M8 14 A30 30 0 0 1 22 6 M56 50 A30 30 0 0 1 42 58" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/></svg>')
open(f'{out}/arrow_left.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path d="M42 10 L18 32 L42 54" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/></svg>')
open(f'{out}/arrow_right.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><path d="M22 10 L46 32 L22 54" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/></svg>')
open(f'{out}/ad_video.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><rect x="6" y="14" width="52" height="36" rx="8" fill="none" stroke="#ffffff" stroke-width="5"/><path d="M27 23 L41 32 L27 41 Z" fill="#ffffff"/></svg>')
m = json.load(open(f'{out}/icons.json'))
for n,s in [('dial_speed',384),('dial_gear',256),('dial_fuel',256),('needle',128),('pedal_plate',64),('eye',128),('eye_off',128),('clock',128),('reset',128),('headlamp_high',128),('headlamp_off',128),('tilt',128),('arrow_left',128),('arrow_right',128),('ad_video',128)]:
    m[n] = {'size': s}
m['pedal_plate']['border'] = [18,18,18,18]
json.dump(m, open(f'{out}/icons.json','w'), indent=1)

open(f'{out}/panel_white.svg','w').write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"><rect x="1" y="1" width="62" height="62" rx="16" fill="#ffffff"/></svg>')
m = json.load(open(f'{out}/icons.json'))
m['panel_white'] = {'size': 64, 'border': [20, 20, 20, 20]}
json.dump(m, open(f'{out}/icons.json','w'), indent=1)
