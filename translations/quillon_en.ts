<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="it_IT">
<context>
    <name>Quillon</name>
    <message>
        <source>Tempo impiegato: </source>
        <translation>Time taken: </translation>
    </message>
    <message>
        <source>gg | giorni per TempoImpiegato</source>
        <translation>d | days for TempoImpiegato</translation>
    </message>
    <message>
        <source>h | ore per TempoImpiegato</source>
        <translation>h | hours for TempoImpiegato</translation>
    </message>
    <message>
        <source>m | minuti per TempoImpiegato</source>
        <translation>m | minutes for TempoImpiegato</translation>
    </message>
    <message>
        <source>s | secondi per TempoImpiegato</source>
        <translation>s | seconds for TempoImpiegato</translation>
    </message>
    <message>
        <source>ms | millisecondi per TempoImpiegato</source>
        <translation>ms | milliseconds for TempoImpiegato</translation>
    </message>
    <message>
        <source>(ora di inizio &quot;%s&quot; probabilmente errata!)</source>
        <translation>(start time &quot;%s&quot; is probably wrong!)</translation>
    </message>
</context>
</TS>
